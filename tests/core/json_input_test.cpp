// Both JSON readers (the strict one for records, the bounded one for the page's calls) refuse the
// same input before parsing.
#include <gtest/gtest.h>

#include <string>

#include "core/bounded_json.h"
#include "core/strict_json.h"

namespace quorvane {
namespace {

// Far above what the rows below need, each accepted one being a single object with one member, so
// a refusal comes from the text itself and not from a bound.
constexpr bounded_json::Bounds kRoomy{
    .depth = 16, .object_members = 100, .array_elements = 100, .values = 1000};

TEST(JsonInput, BothReadersRefuseWhatTheParserWouldLetThrough) {
  struct Case {
    std::string what;
    std::string text;
    bool accepted;
  };
  // Rows with a NUL are built as std::string, because a plain literal would end at the NUL and
  // hide the bytes after it.
  const Case cases[] = {
      {"a plain call", R"({"cmd":"x"})", true},
      {"whitespace around it", " \t\r\n{\"cmd\":\"x\"}\n", true},
      {"UTF-8 inside a string", "{\"cmd\":\"caf\xC3\xA9\"}", true},
      {"bytes after a NUL", std::string(R"({"cmd":"x"})") + '\0' + "garbage", false},
      {"a NUL at the end", std::string(R"({"cmd":"x"})") + '\0', false},
      {"a NUL first", std::string(1, '\0') + R"({"cmd":"x"})", false},
      {"a leading byte-order mark", "\xEF\xBB\xBF{\"cmd\":\"x\"}", false},
      {"a byte-order mark after whitespace", " \xEF\xBB\xBF{\"cmd\":\"x\"}", false},
      {"not UTF-8 inside a string", "{\"cmd\":\"\xFF\"}", false},
      {"a cut UTF-8 sequence after the value", "{\"cmd\":\"x\"} \xC3", false},
      {"text after the value", R"({"cmd":"x"} x)", false},
      {"two values", R"({"cmd":"x"}{})", false},
  };
  // One expected value serves both readers, so a change that makes either of them more lenient or
  // stricter than the other fails here.
  for (const auto& c : cases) {
    EXPECT_EQ(strict_json::parse(c.text).has_value(), c.accepted) << c.what;
    EXPECT_EQ(bounded_json::parse(c.text, kRoomy).has_value(), c.accepted) << c.what;
  }
}

}  // namespace
}  // namespace quorvane
