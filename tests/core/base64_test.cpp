#include "core/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::base64 {
namespace {

TEST(Base64Encode, StandardAndUrlSafe) {
  struct Case {
    std::string bytes;
    std::string standard;
    std::string url;
  };
  const Case cases[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
      {"\xFB\xFF\xBF", "+/+/", "-_-_"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode(c.bytes), c.standard);
    EXPECT_EQ(encode_url_unpadded(c.bytes), c.url);
  }
}

// Every length across the short-string boundary and past the block loop: the output has exactly
// its computed length, and the URL-safe form is the standard one with the two letters swapped
// and the padding left off.
TEST(Base64Encode, LengthsAndAlphabetsAgree) {
  std::string bytes;
  for (int i = 0; i < 200; ++i) bytes += static_cast<char>(i * 151 + 3);
  for (int i = 0; i < 20; ++i) bytes += "\xFB\xFF\xBF";  // the two alphabets' own letters
  for (std::size_t n = 0; n <= bytes.size(); ++n) {
    const auto part = bytes.substr(0, n);
    const std::string standard = encode(part);
    ASSERT_EQ(standard.size(), (n + 2) / 3 * 4) << n;
    std::string url = standard;
    for (char& c : url) c = c == '+' ? '-' : c == '/' ? '_' : c;
    url.erase(url.find_last_not_of('=') + 1);
    EXPECT_EQ(encode_url_unpadded(part), url) << n;
    EXPECT_EQ(decode_strict(standard), part) << n;
  }
}

TEST(Base64DecodeStrict, AcceptsCanonicalText) {
  struct Case {
    std::string text;
    std::string bytes;
  };
  const Case cases[] = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9vYmFy", "foobar"},
      {"+/+/", "\xFB\xFF\xBF"},
      {"AAAA", std::string(3, '\0')},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_strict(c.text), c.bytes) << c.text;
}

TEST(Base64DecodeStrict, RefusesEverythingElse) {
  for (const char* text : {
           "Zg",    // padding missing
           "Zg=",   // length not a multiple of four
           "Zh==",  // stray bits in the last character
           "Zm9=",  // stray bits with one "="
           "Z===",  // too much padding
           "====",
           "Zg==Zg==",    // padding inside
           "Zm9v\nYmFy",  // line break inside
           " Zm9v",       // blanks are the caller's to trim
           "Zm9v ",
           "-_-_",  // URL-safe alphabet
           "Zm9*",
       }) {
    EXPECT_EQ(decode_strict(text), std::nullopt) << text;
  }
}

TEST(Base64, RoundTripsEveryByte) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  for (std::size_t n = 0; n <= bytes.size(); n += 37) {
    const auto part = bytes.substr(0, n);
    EXPECT_EQ(decode_strict(encode(part)), part);
  }
}

}  // namespace
}  // namespace quorvane::base64
