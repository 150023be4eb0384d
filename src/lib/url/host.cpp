/*
 * Parses the host of a URL and returns its normalised text, along the lines of the WHATWG URL
 * standard. parse_host chooses the path: bracketed input is read as IPv6 and written out again, an
 * opaque host is checked and percent-encoded, and any other is percent-decoded, converted to
 * ASCII, checked for forbidden characters and, if its last label looks numeric, read as IPv4. The
 * order matters because each step judges the output of the one before. The functions share no
 * state and report failure as nullopt.
 */
#include "url/host.h"

#include <idn2.h>

#include <cstddef>
#include <cstdlib>
#include <vector>

#include "core/text.h"
#include "url/percent_encoding.h"
#include "url/url.h"

namespace quorvane::url {
namespace {

bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// Adds '%' to the host set: a domain has been percent-decoded by the time it is checked, whereas
// an opaque host may still contain escapes.
bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// Returns at least one part, even for empty input, so callers may use back() without a check.
// Empty parts are kept: "a..b" gives "a", "" and "b".
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = s.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, dot - start));
    start = dot + 1;
  }
}

// One part of an IPv4 address in decimal, "0x" hex or "0" octal. Values beyond 2^32 are capped
// (they fail the range check anyway) so that long digit strings cannot overflow.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) {
    return std::nullopt;
  }
  int radix = 10;
  // The prefix decides the radix: "010" is 8 and "08" fails, since 8 is no octal digit. A bare
  // "0x" leaves no digits and counts as 0, while a single "0" is too short for either prefix and
  // stays decimal.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  // The cap lies above 2^32, the highest limit in parse_ipv4, so a capped value is still refused.
  // Before capping, a step reaches at most 2^40 * 16 + 15, which fits easily in 64 bits.
  constexpr std::uint64_t kCap = std::uint64_t{1} << 40;
  std::uint64_t value = 0;
  for (const char c : input) {
    const int digit = hex_value(c);
    if (digit < 0 || digit >= radix) {
      return std::nullopt;
    }
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    if (value > kCap) {
      value = kCap;
    }
  }
  return value;
}

bool ends_in_a_number(std::string_view input) {
  auto parts = split_dots(input);
  // One trailing dot is ignored, so "1.2.3.4." is still treated as an address.
  if (parts.back().empty()) {
    if (parts.size() == 1) {
      return false;
    }
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty()) {
    // All-digit labels count even when they are not valid numbers: "09" is bad octal, yet it must
    // go to parse_ipv4 and be refused there instead of passing as a domain name.
    bool all_digits = true;
    for (const char c : last) {
      all_digits = all_digits && is_ascii_digit(c);
    }
    if (all_digits) {
      return true;
    }
  }
  return parse_ipv4_number(last).has_value();
}

// Only non-ASCII text or an "xn--" label needs the IDN library; lower-casing is enough for other
// names. The labels are tested in lower case so that "XN--" is found too.
bool needs_uts46(std::string_view domain) {
  for (const char c : domain) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      return true;
    }
  }
  const std::string lower = to_ascii_lower(domain);
  for (const auto label : split_dots(lower)) {
    if (label.starts_with("xn--")) {
      return true;
    }
  }
  return false;
}

std::optional<std::string> parse_opaque_host(std::string_view input) {
  std::string out;
  for (const char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
      return std::nullopt;
    }
    append_percent_encoded(out, c, EncodeSet::C0Control);
  }
  return out;
}

}  // namespace

std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  auto parts = split_dots(input);
  // The size check keeps one part in the list for empty input, which then fails as a number.
  if (parts.back().empty() && parts.size() > 1) {
    parts.pop_back();
  }
  if (parts.size() > 4) {
    return std::nullopt;
  }
  std::vector<std::uint64_t> numbers;
  for (const auto part : parts) {
    const auto n = parse_ipv4_number(part);
    if (!n) {
      return std::nullopt;
    }
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) {
      return std::nullopt;
    }
  }
  const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) {
    return std::nullopt;
  }
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    address += numbers[i] << (8 * (3 - i));
  }
  return static_cast<std::uint32_t>(address);
}

std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input) {
  std::array<std::uint16_t, 8> address{};
  std::size_t piece_index = 0;
  // Index of the first piece after "::". The "::" itself takes up one piece, so in "1::2" the 1 is
  // piece 0, this becomes 2, and the 2 is first stored at piece 2.
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  auto c = [&]() -> int {
    return pointer < input.size() ? static_cast<unsigned char>(input[pointer]) : -1;
  };
  if (c() == ':') {
    if (pointer + 1 >= input.size() || input[pointer + 1] != ':') {
      return std::nullopt;
    }
    pointer += 2;
    ++piece_index;
    compress = piece_index;
  }
  while (c() != -1) {
    // Keeps the writes to `address` in bounds and refuses a ninth piece.
    if (piece_index == 8) {
      return std::nullopt;
    }
    if (c() == ':') {
      if (compress) {
        return std::nullopt;
      }
      ++pointer;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && c() != -1 && hex_value(static_cast<char>(c())) >= 0) {
      value = value * 16 + static_cast<unsigned>(hex_value(static_cast<char>(c())));
      ++pointer;
      ++length;
    }
    // A dot shows that the digits just read as hex belong to a trailing IPv4 address, so they are
    // given back and read again as decimal.
    if (c() == '.') {
      if (length == 0) {
        return std::nullopt;
      }
      pointer -= length;
      // The IPv4 part fills two pieces, so it can start at piece 6 at the latest.
      if (piece_index > 6) {
        return std::nullopt;
      }
      int numbers_seen = 0;
      while (c() != -1) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (c() == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return std::nullopt;
          }
        }
        if (c() == -1 || !is_ascii_digit(c())) {
          return std::nullopt;
        }
        while (c() != -1 && is_ascii_digit(c())) {
          const unsigned number = static_cast<unsigned>(c() - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            // A second digit after a leading zero is refused, so "01" fails while "0" is fine.
            return std::nullopt;
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) {
            return std::nullopt;
          }
          ++pointer;
        }
        // Two decimal numbers share one piece: 1 and then 2 give 1 * 0x100 + 2, or 0x0102. The
        // index therefore moves on only after the second and the fourth.
        address[piece_index] =
            static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) {
          ++piece_index;
        }
      }
      if (numbers_seen != 4) {
        return std::nullopt;
      }
      break;
    }
    if (c() == ':') {
      ++pointer;
      // "1:" ends here and fails. In "1::" the second colon is still to come and is handled as the
      // compression in the next round.
      if (c() == -1) {
        return std::nullopt;
      }
    } else if (c() != -1) {
      return std::nullopt;
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress) {
    // Moves the pieces after "::" to the end, last one first, leaving zeros in the gap. For "1::2"
    // there is one swap, of piece 2 with piece 7.
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int i = 3; i >= 0; --i) {
    out += std::to_string((address >> (8 * i)) & 0xFF);
    if (i != 0) {
      out += '.';
    }
  }
  return out;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
  // The first longest run of two or more zero pieces becomes "::".
  std::optional<std::size_t> compress;
  // Starting at 1 means a lone zero piece is written as 0, and the strict comparison below keeps
  // the earlier of two equal runs.
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && address[j] == 0) {
      ++j;
    }
    if (j - i > best_length) {
      best_length = j - i;
      compress = i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  bool ignore_zero = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore_zero && address[i] == 0) {
      continue;
    }
    ignore_zero = false;
    if (compress == i) {
      // A piece before the run has already written its own colon, so one more completes "::"; at
      // the very start both are needed.
      out += i == 0 ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    std::string piece;
    unsigned v = address[i];
    // The body runs at least once, so a zero piece outside the run gives "0" and not an empty
    // string.
    do {
      piece.insert(piece.begin(), kHex[v & 0xF]);
      v >>= 4;
    } while (v != 0);
    out += piece;
    if (i != 7) {
      out += ':';
    }
  }
  return out;
}

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  std::string result;
  if (!needs_uts46(domain)) {
    result = to_ascii_lower(domain);
  } else {
    const std::string input(domain);
    char* output = nullptr;
    // Nontransitional processing keeps characters such as the German sharp s as encoded letters
    // instead of mapping them to "ss".
    const int rc = idn2_to_ascii_8z(input.c_str(), &output, IDN2_NONTRANSITIONAL);
    if (rc != IDN2_OK) {
      return std::nullopt;
    }
    result = output;
    // libidn2 allocated the buffer, so it is released with the library's own function once the
    // text has been copied.
    idn2_free(output);
  }
  if (result.empty()) {
    return std::nullopt;
  }
  return result;
}

std::optional<std::string> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') {
      return std::nullopt;
    }
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) {
      return std::nullopt;
    }
    return "[" + serialize_ipv6(*address) + "]";
  }
  if (is_opaque) {
    return parse_opaque_host(input);
  }
  const std::string domain = percent_decode(input);
  if (to_well_formed_utf8(domain) != domain) {
    return std::nullopt;  // Ill-formed UTF-8 decodes to U+FFFD, which no domain may hold.
  }
  auto ascii = domain_to_ascii(domain);
  if (!ascii) {
    return std::nullopt;
  }
  // The check has to follow decoding and conversion: "a%2Fb" holds no slash until it has been
  // decoded to "a/b", which is refused here.
  for (const char c : *ascii) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return std::nullopt;
    }
  }
  if (ends_in_a_number(*ascii)) {
    const auto v4 = parse_ipv4(*ascii);
    if (!v4) {
      return std::nullopt;
    }
    return serialize_ipv4(*v4);
  }
  return ascii;
}

}  // namespace quorvane::url
