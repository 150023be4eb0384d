/*
 * Converts between UTF-8 bytes and code points, and classifies single code points. Decoding is a
 * byte-by-byte state machine that never gives up: malformed input turns into U+FFFD and raises a
 * flag. Validation runs that same decoder and looks only at the flag, so the two cannot disagree
 * about what is well formed. The encoder does no checking of its own and expects code points such
 * as the decoder yields.
 */
#include "utf8.h"

namespace quorvane::oauth::detail {

std::u32string decode_utf8(std::string_view bytes, bool* had_errors) {
  constexpr char32_t kReplacement = 0xFFFD;
  std::u32string out;
  out.reserve(bytes.size());
  bool errors = false;
  char32_t code_point = 0;
  int needed = 0;
  int seen = 0;
  // Bounds for the next continuation byte. Some lead bytes narrow them, for the first continuation
  // byte only; they go back to 0x80..0xBF after it.
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (needed == 0) {
      if (byte <= 0x7F) {
        out.push_back(byte);
      } else if (byte >= 0xC2 && byte <= 0xDF) {
        needed = 1;
        code_point = byte & 0x1F;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        // After E0, a byte below A0 would be an overlong form of a code point under 0x800; after
        // ED, a byte above 9F would give a surrogate.
        if (byte == 0xE0) lower = 0xA0;
        if (byte == 0xED) upper = 0x9F;
        needed = 2;
        code_point = byte & 0x0F;
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        // After F0, a byte below 90 would be an overlong form of a code point under 0x10000; after
        // F4, one above 8F would pass U+10FFFF.
        if (byte == 0xF0) lower = 0x90;
        if (byte == 0xF4) upper = 0x8F;
        needed = 3;
        code_point = byte & 0x07;
      } else {
        out.push_back(kReplacement);
        errors = true;
      }
      continue;
    }
    if (byte < lower || byte > upper) {
      // The byte starts over: it may begin a valid sequence of its own.
      code_point = 0;
      needed = seen = 0;
      lower = 0x80;
      upper = 0xBF;
      out.push_back(kReplacement);
      errors = true;
      // Cancels the loop's increment so the byte is read again as a lead byte: E2 82 41 gives
      // U+FFFD and then "A". The index is at least 1 here, since a lead byte came before.
      --i;
      continue;
    }
    lower = 0x80;
    upper = 0xBF;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    code_point = (code_point << 6) | (byte & 0x3F);
    if (++seen == needed) {
      out.push_back(code_point);
      code_point = 0;
      needed = seen = 0;
    }
  }
  // Input that ends inside a sequence gives one replacement, however many of its bytes had
  // arrived.
  if (needed != 0) {
    out.push_back(kReplacement);
    errors = true;
  }
  if (had_errors) *had_errors = errors;
  return out;
}

std::string encode_utf8(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  for (const char32_t c : code_points) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// A U+FFFD properly encoded in the input (EF BF BD) counts as valid, because the flag and not the
// output is examined.
bool is_valid_utf8(std::string_view bytes) {
  bool errors = false;
  (void)decode_utf8(bytes, &errors);
  return !errors;
}

bool is_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

}  // namespace quorvane::oauth::detail
