#pragma once
// Unicode White_Space trimming and testing on UTF-8 text, and small ASCII helpers.
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane {

// U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000.
[[nodiscard]] bool is_unicode_whitespace(char32_t c);
// C0 and C1 controls and DEL: U+0000..U+001F, U+007F..U+009F.
[[nodiscard]] bool is_control(char32_t c);
[[nodiscard]] bool is_valid_utf8(std::string_view text);
// Removes Unicode White_Space from both ends of valid UTF-8 text.
[[nodiscard]] std::string_view trim_unicode_whitespace(std::string_view text);
// True when any code point of valid UTF-8 text is whitespace or a control character.
[[nodiscard]] bool contains_whitespace_or_control(std::string_view text);

// The start of a UTF-8 text to quote in a message: the whole text when it holds at most
// `max_bytes`, else its first `max_bytes` at most, cut between two characters, followed by "…".
[[nodiscard]] std::string excerpt(std::string_view text, std::size_t max_bytes);

// WHATWG UTF-8 decoding: each maximal ill-formed subpart becomes one U+FFFD.
[[nodiscard]] std::string to_well_formed_utf8(std::string_view bytes);

// ASCII classes and case mapping. The C library's versions follow the locale, which the toolkit
// sets from the user's environment; protocol text and file names must read the same everywhere.
// A byte of 0x80 or above, or any code point past ASCII, is in no class and keeps its case.
[[nodiscard]] constexpr bool is_ascii_alpha(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
[[nodiscard]] constexpr bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
[[nodiscard]] constexpr bool is_ascii_hex_digit(char32_t c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Tab, line feed, form feed, carriage return and space.
[[nodiscard]] constexpr bool is_ascii_whitespace(char32_t c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}
[[nodiscard]] constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
[[nodiscard]] constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
[[nodiscard]] std::string to_ascii_lower(std::string_view text);
[[nodiscard]] bool equals_ascii_case_insensitive(std::string_view a, std::string_view b);

}  // namespace quorvane
