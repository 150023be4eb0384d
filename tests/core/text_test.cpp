#include "core/text.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane {
namespace {

TEST(UnicodeWhitespace, ListedCodePointsOnly) {
  for (char32_t c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028,
                     0x2029, 0x202F, 0x205F, 0x3000}) {
    EXPECT_TRUE(is_unicode_whitespace(c)) << std::hex << static_cast<unsigned>(c);
  }
  // Neighbours and look-alikes that are not White_Space.
  for (char32_t c : {0x08, 0x0E, 0x1F, 0x21, 0x84, 0x86, 0x180E, 0x200B, 0x200C, 0x2060, 0xFEFF}) {
    EXPECT_FALSE(is_unicode_whitespace(c)) << std::hex << static_cast<unsigned>(c);
  }
}

TEST(ControlCharacters, C0DelAndC1) {
  for (char32_t c : {0x00, 0x1F, 0x7F, 0x80, 0x9F}) EXPECT_TRUE(is_control(c));
  for (char32_t c : {0x20, 0x7E, 0xA0, 0x2028}) EXPECT_FALSE(is_control(c));
}

TEST(Utf8Validity, Table) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {"caf\xC3\xA9", true},
      {"\xE2\x82\xAC", true},          // U+20AC
      {"\xF0\x9F\x98\x80", true},      // U+1F600
      {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
      {std::string("a\0b", 3), true},  // NUL is valid UTF-8
      {"\xC3", false},                 // truncated
      {"\xC0\xAF", false},             // overlong "/"
      {"\xE0\x80\xAF", false},         // overlong
      {"\xED\xA0\x80", false},         // surrogate U+D800
      {"\xF4\x90\x80\x80", false},     // above U+10FFFF
      {"\x80", false},                 // lone continuation
      {"\xFF", false},
      {"\xEF\xBB\xBF"
       "bom",
       true},  // a BOM is a valid character
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.text;
}

TEST(TrimUnicodeWhitespace, Table) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"abc", "abc"},
      {" \t\r\n abc \n", "abc"},
      {"\xC2\xA0"
       "abc"
       "\xE3\x80\x80",
       "abc"},  // U+00A0 and U+3000
      {"\xE2\x80\xA8"
       "a b"
       "\xC2\x85",
       "a b"},  // U+2028, inner space kept, U+0085
      {"\xE2\x80\x8B"
       "abc",
       "\xE2\x80\x8B"
       "abc"},  // U+200B is not White_Space
      {"\xC3\xA9 ", "\xC3\xA9"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_unicode_whitespace(c.input), c.expected) << c.input;
}

TEST(ContainsWhitespaceOrControl, Table) {
  struct Case {
    std::string input;
    bool expected;
  };
  const Case cases[] = {
      {"QvDesktop2026Cli", false},
      {"a b", true},
      {"a\tb", true},
      {"a\xC2\xA0"
       "b",
       true},
      {"a\x01"
       "b",
       true},
      {"a\x7F"
       "b",
       true},
      {"a\xC2\x9F"
       "b",
       true},  // U+009F
      {"caf\xC3\xA9", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(contains_whitespace_or_control(c.input), c.expected) << c.input;
}

// The same answers in every locale: only the ASCII letters change case, and a byte past ASCII
// (a plain char, so negative here) or a code point past it is in no class.
TEST(AsciiHelpers, OnlyAsciiIsClassedOrMapped) {
  EXPECT_EQ(to_ascii_lower("FAVICON.ICO"), "favicon.ico");
  EXPECT_EQ(to_ascii_lower("\xC4\xB0STANBUL-\xC9"), "\xC4\xB0stanbul-\xC9");
  EXPECT_EQ(ascii_upper('i'), 'I');
  EXPECT_EQ(ascii_upper('\xFD'), '\xFD');
  EXPECT_TRUE(equals_ascii_case_insensitive("<!DOCTYPE svg", "<!doctype SVG"));
  EXPECT_FALSE(equals_ascii_case_insensitive("\xC9", "\xE9"));
  for (const char32_t c : {U'\u00AA', U'\u00B2', U'\u0130', U'\uFF21', U'\u00A0', U'\u0085',
                           char32_t(static_cast<char>(0xE9)), U'\v'}) {
    EXPECT_FALSE(is_ascii_alpha(c) || is_ascii_digit(c) || is_ascii_hex_digit(c) ||
                 is_ascii_whitespace(c))
        << static_cast<unsigned>(c);
  }
  EXPECT_TRUE(is_ascii_alpha('z') && is_ascii_digit('9') && is_ascii_hex_digit('F') &&
              is_ascii_whitespace('\f'));
  EXPECT_FALSE(is_ascii_hex_digit('g'));
}

}  // namespace
}  // namespace quorvane
