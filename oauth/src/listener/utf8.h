#pragma once
// UTF-8 decoding as the WHATWG Encoding Standard does it, kept inside the library.
#include <string>
#include <string_view>

namespace quorvane::oauth::detail {

// Decodes `bytes`, replacing each invalid sequence with U+FFFD. `had_errors` is set when any
// replacement was made.
std::u32string decode_utf8(std::string_view bytes, bool* had_errors = nullptr);
std::string encode_utf8(std::u32string_view code_points);
bool is_valid_utf8(std::string_view bytes);
bool is_whitespace(char32_t c);
bool is_control(char32_t c);

}  // namespace quorvane::oauth::detail
