/*
 * Tests the strict JSON reader in layers: parse accepts or refuses a whole text, read_record picks
 * named members out of the parsed value, and as_plain_unsigned and optional_text convert single
 * values. The tables for the later layers use texts that parse accepts, so a refusal there belongs
 * to the layer under test.
 */
#include "core/strict_json.h"

#include <gtest/gtest.h>

namespace quorvane::strict_json {
namespace {

TEST(StrictJsonParse, AcceptsOneCleanValue) {
  for (const char* text : {
           "{}",
           " \t\r\n{\"a\":[1,{\"b\":null}],\"c\":{\"a\":1}} \r\n\t",
           "[\"x\",null,null]",
           "\"caf\xC3\xA9\"",
           "18446744073709551615",
           // The same name in two different objects is not a repetition.
           "{\"a\":{\"k\":1},\"b\":{\"k\":2}}",
       }) {
    EXPECT_TRUE(parse(text)) << text;
  }
}

// With a member list, parse refuses a repeated name if it is on the list and stands at the top
// level. Other repeated names are tolerated.
TEST(StrictJsonParse, OnlyARepeatedRecordMemberIsAnError) {
  constexpr std::string_view kMembers[] = {"a", "b"};
  struct Case {
    const char* text;
    bool accepted;
  };
  const Case cases[] = {
      {R"({"a":1,"a":2})", false},
      {R"({"b":null,"a":1,"b":null})", false},
      {R"({"a":1,"x":1,"x":2})", true},        // a skipped member named twice
      {R"({"a":1,"x":{"k":1,"k":2}})", true},  // repeated inside a skipped member
      {R"({"x":{"a":1,"a":2}})", true},        // record names deeper down are not the record's
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse(c.text, kMembers).has_value(), c.accepted) << c.text;
  }
  // The first "x" wins, in place and in value. The second is dropped with everything nested in it,
  // and reading then carries on correctly to "z".
  const auto kept = parse(R"({"a":1,"x":[1],"x":{"y":[2]},"z":3})", kMembers);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->dump(), R"({"a":1,"x":[1],"z":3})");
}

TEST(StrictJsonParse, RefusesEverythingElse) {
  // The element type is std::string so that the last two rows keep their NUL; as C strings they
  // would be plain "{}", which is accepted.
  for (const std::string& text : std::initializer_list<std::string>{
           "",
           "   ",
           "{} x",
           "{}{}",
           "{}\f",              // form feed is not JSON whitespace
           "\xEF\xBB\xBF{}",    // byte-order mark
           "{\"a\":\"\xFF\"}",  // not UTF-8
           "{\"a\":1} \xC3",    // not UTF-8 after the value
           "[1,2,]",
           "{\"a\":1,}",
           "/* c */ {}",
           "{'a':1}",
           "nul",
           std::string("{}\0", 3),  // the parser would stop at NUL
           std::string("{}\0x", 4),
       }) {
    EXPECT_FALSE(parse(text)) << text;
  }
}

TEST(StrictJsonParse, KeepsMemberOrderAndValues) {
  const auto document = parse(R"({"z":1,"a":"t","m":[true,null]})");
  ASSERT_TRUE(document);
  EXPECT_EQ(document->dump(), R"({"z":1,"a":"t","m":[true,null]})");
}

// The way a number is written decides, not its value: "1e9" and "1.0" are whole numbers, yet both
// are refused, as is "-0". Nothing is rounded or wrapped, so 2^64 gives nullopt.
TEST(StrictJsonNumbers, OnlyPlainUnsignedIntegersRead) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> expected;
  };
  const Case cases[] = {
      {"0", 0},
      {"1700000000", 1700000000},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},  // above 2^64-1
      {"-1", std::nullopt},
      {"-0", std::nullopt},
      {"1.0", std::nullopt},
      {"1.5", std::nullopt},
      {"1e9", std::nullopt},
      {"1.7e9", std::nullopt},
      {"\"1700000000\"", std::nullopt},
      {"null", std::nullopt},
      {"true", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto document = parse(c.text);
    ASSERT_TRUE(document) << c.text;
    EXPECT_EQ(as_plain_unsigned(*document), c.expected) << c.text;
  }
}

// The order matters: it fixes the index of each field in the result and the position expected in
// the array form.
constexpr std::string_view kMembers[] = {"apiBaseUrl", "oauthIssuer", "oauthClientId"};

TEST(StrictJsonRecord, ObjectAndArrayForms) {
  struct Case {
    const char* text;
    bool readable;
    std::vector<const char*> present;  // dumped values, "" for absent
  };
  // Objects are matched by name in any order, and unknown members are ignored. Arrays are matched
  // by position and need exactly three elements, so two or four make the record unreadable.
  const Case cases[] = {
      {R"({"oauthClientId":"c","apiBaseUrl":null,"other":[{"x":[]}]})",
       true,
       {"null", "", "\"c\""}},
      {R"({})", true, {"", "", ""}},
      {R"({"APIBASEURL":"x"})", true, {"", "", ""}},  // names are exact
      {R"(["a",null,null])", true, {"\"a\"", "null", "null"}},
      {R"(["a",null])", false, {}},
      {R"(["a",null,null,null])", false, {}},
      {R"("a")", false, {}},
      {R"(1)", false, {}},
      {R"(null)", false, {}},
  };
  for (const auto& c : cases) {
    const auto document = parse(c.text);
    ASSERT_TRUE(document) << c.text;
    const auto fields = read_record(*document, kMembers);
    ASSERT_EQ(fields.has_value(), c.readable) << c.text;
    if (!fields) continue;
    for (std::size_t i = 0; i < c.present.size(); ++i) {
      // A null pointer marks an absent member, while a JSON null is present and dumps as "null";
      // the table keeps the two apart.
      const Json* field = (*fields)[i];
      EXPECT_EQ(field ? field->dump() : "", c.present[i]) << c.text << " member " << i;
    }
  }
}

// The result has two layers. The outer one fails when the value is neither text nor null, as with
// 3; the inner one is empty for a JSON null or an absent member. An empty string still counts as
// text.
TEST(StrictJsonRecord, OptionalText) {
  const auto document = parse(R"(["", null, 3])");
  ASSERT_TRUE(document);
  EXPECT_EQ(optional_text(&(*document)[0]).value(), std::optional<std::string>(""));
  EXPECT_EQ(optional_text(&(*document)[1]).value(), std::nullopt);
  EXPECT_EQ(optional_text(nullptr).value(), std::nullopt);
  EXPECT_FALSE(optional_text(&(*document)[2]));
}

// Code that recurses once per level could run out of stack at this depth, while parsing or while
// destroying the nested value. The unclosed text must end in an ordinary refusal.
TEST(StrictJsonParse, DeepNestingDoesNotCrash) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_TRUE(parse(deep));
  EXPECT_FALSE(parse(std::string(100000, '[')));
}

}  // namespace
}  // namespace quorvane::strict_json
