/*
 * Converts text to and from percent-encoded form one byte at a time, for the URL parser and for
 * form data. in_encode_set decides which bytes are escaped, append_percent_encoded applies that to
 * a single byte, and form_urlencode builds on both. The way back goes through hex_value and
 * percent_decode, with form_urldecode splitting the pairs before it decodes them.
 */
#include "url/percent_encoding.h"

#include <cstddef>

#include "core/text.h"
#include "url/url.h"

namespace quorvane::url {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

int hex_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// The nested sets form one chain of cases: a case tests just the bytes it adds and falls through
// to the next smaller set, so the order of the cases is part of the logic. "%" enters at
// Component, so Path or Userinfo leave an existing "%41" alone while Component turns it into
// "%2541".
bool in_encode_set(unsigned char b, EncodeSet set) {
  if (b < 0x20 || b > 0x7E) {
    return true;
  }
  switch (set) {
    case EncodeSet::C0Control:
      return false;
    case EncodeSet::Fragment:
      return b == ' ' || b == '"' || b == '<' || b == '>' || b == '`';
    case EncodeSet::FormUrlencoded:
      if (b == '!' || b == '\'' || b == '(' || b == ')' || b == '~') {
        return true;
      }
      [[fallthrough]];
    case EncodeSet::Component:
      if (b == '$' || b == '%' || b == '&' || b == '+' || b == ',') {
        return true;
      }
      [[fallthrough]];
    case EncodeSet::Userinfo:
      if (b == '/' || b == ':' || b == ';' || b == '=' || b == '@' || (b >= '[' && b <= '^') ||
          b == '|') {
        return true;
      }
      [[fallthrough]];
    case EncodeSet::Path:
      if (b == '?' || b == '`' || b == '{' || b == '}') {
        return true;
      }
      [[fallthrough]];
    case EncodeSet::Query:
      return b == ' ' || b == '"' || b == '#' || b == '<' || b == '>';
    case EncodeSet::SpecialQuery:
      return b == ' ' || b == '"' || b == '#' || b == '<' || b == '>' || b == '\'';
  }
  return true;
}

void append_percent_encoded(std::string& out, char byte, EncodeSet set) {
  const auto b = static_cast<unsigned char>(byte);
  if (!in_encode_set(b, set)) {
    out.push_back(byte);
    return;
  }
  out.push_back('%');
  out.push_back(kHex[b >> 4]);
  out.push_back(kHex[b & 0x0F]);
}

std::string form_urlencode(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  auto encode = [&out](std::string_view text) {
    for (const char c : text) {
      if (c == ' ') {
        out.push_back('+');
      } else {
        append_percent_encoded(out, c, EncodeSet::FormUrlencoded);
      }
    }
  };
  for (const auto& [name, value] : pairs) {
    // A written pair has at least its "=", so a non-empty `out` means that a pair came before,
    // even one with empty name and value.
    if (!out.empty()) {
      out.push_back('&');
    }
    encode(name);
    out.push_back('=');
    encode(value);
  }
  return out;
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    // In "%41" i + 2 is 2, below the size 3, so it decodes; a final "%4" is copied as it stands.
    // Decoded bytes are not scanned again: "%2541" gives "%41".
    if (input[i] == '%' && i + 2 < input.size() && hex_value(input[i + 1]) >= 0 &&
        hex_value(input[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2])));
      i += 2;
    } else {
      out.push_back(input[i]);
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> form_urldecode(std::string_view input) {
  std::vector<std::pair<std::string, std::string>> out;
  auto decode = [](std::string_view text) {
    // Plus signs become spaces before decoding; the other order would also turn the "+" from "%2B"
    // into a space.
    std::string plus_as_space(text);
    for (char& c : plus_as_space) {
      if (c == '+') {
        c = ' ';
      }
    }
    return to_well_formed_utf8(percent_decode(plus_as_space));
  };
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t amp = input.find('&', start);
    if (amp == std::string_view::npos) {
      amp = input.size();
    }
    // "a&&b=1=2" yields ("a", "") and ("b", "1=2"): empty pieces vanish and the first "=" splits.
    const std::string_view piece = input.substr(start, amp - start);
    if (!piece.empty()) {
      const std::size_t eq = piece.find('=');
      const std::string_view name = piece.substr(0, eq);
      const std::string_view value =
          eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
      out.emplace_back(decode(name), decode(value));
    }
    start = amp + 1;
  }
  return out;
}

}  // namespace quorvane::url
