/*
 * Walks UTF-8 text one code point at a time. The validity check, the trimming and the whitespace
 * search share one strict decoder and advance by the length it reports; trimming from the back
 * first steps over continuation bytes to find where a character starts. The repairing function
 * scans byte ranges itself, because it must know how many bytes of a broken sequence one
 * replacement stands for.
 */
#include "core/text.h"

#include <algorithm>
#include <optional>

namespace quorvane {
namespace {

struct Decoded {
  char32_t code_point;
  std::size_t length;
};

// Decodes one code point at `pos`; nullopt for an ill-formed sequence (overlong forms, surrogates
// and values above U+10FFFF included).
std::optional<Decoded> decode_at(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return Decoded{lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
    // The smallest code point that needs this length. C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
    minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  // Checked before the loop, which would otherwise read past the end of the view.
  if (text.size() - pos < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    value = (value << 6) | (b & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  return Decoded{value, length};
}

// Start of the code point that ends at `end` (exclusive), for valid UTF-8.
std::size_t previous_start(std::string_view text, std::size_t end) {
  // `end` must be above 0, or the subtraction wraps; the trimming loop ensures it by running only
  // while `end > begin`.
  std::size_t start = end - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return start;
}

}  // namespace

bool is_unicode_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const auto decoded = decode_at(text, pos);
    if (!decoded) return false;
    pos += decoded->length;
  }
  return true;
}

std::string excerpt(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  // `end` indexes the first byte left out. While that is a continuation byte, the cut would split
  // a character, so it moves back: for 61 E2 82 AC and a limit of 2 it goes from 2 to 1. The
  // ellipsis comes on top of the limit.
  std::size_t end = max_bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end)) + "\u2026";
}

std::string_view trim_unicode_whitespace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto decoded = decode_at(text, begin);
    if (!decoded || !is_unicode_whitespace(decoded->code_point)) break;
    begin += decoded->length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t start = previous_start(text, end);
    const auto decoded = decode_at(text, start);
    if (!decoded || start + decoded->length != end || !is_unicode_whitespace(decoded->code_point)) {
      break;
    }
    end = start;
  }
  return text.substr(begin, end - begin);
}

bool contains_whitespace_or_control(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const auto decoded = decode_at(text, pos);
    if (!decoded) return false;
    if (is_unicode_whitespace(decoded->code_point) || is_control(decoded->code_point)) return true;
    pos += decoded->length;
  }
  return false;
}

std::string to_ascii_lower(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(), ascii_lower);
  return lower;
}

bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

std::string to_well_formed_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    if (b0 < 0x80) {
      out.push_back(bytes[i]);
      ++i;
      continue;
    }
    std::size_t need = 0;
    // Bounds for the next byte. Some leads narrow them for their first continuation byte: after E0
    // or F0 a lower one would be overlong, after ED a higher one a surrogate, after F4 a higher
    // one beyond U+10FFFF.
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      need = 2;
      if (b0 == 0xE0) {
        lo = 0xA0;
      } else if (b0 == 0xED) {
        hi = 0x9F;
      }
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      need = 3;
      if (b0 == 0xF0) {
        lo = 0x90;
      } else if (b0 == 0xF4) {
        hi = 0x8F;
      }
    }
    std::size_t j = i + 1;
    std::size_t seen = 0;
    while (seen < need && j < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[j]);
      if (b < lo || b > hi) {
        break;
      }
      lo = 0x80;
      hi = 0xBF;
      ++j;
      ++seen;
    }
    // `need` is still 0 for a byte that cannot start a sequence, which is then replaced alone.
    if (need != 0 && seen == need) {
      out.append(bytes.substr(i, j - i));
    } else {
      out += "\xEF\xBF\xBD";
    }
    // The byte that broke a sequence is not consumed but looked at afresh: E2 82 41 becomes one
    // U+FFFD and "A", while ED A0 80 becomes three U+FFFD.
    i = j;
  }
  return out;
}

}  // namespace quorvane
