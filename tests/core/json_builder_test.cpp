// The builder stops at a hook's first refusal: a wide message past a bound costs only the part
// read up to it, whatever follows.
#include "core/json_builder.h"

#include <gtest/gtest.h>

#include <string>

#include "wide_json.h"

namespace quorvane {
namespace {

// Admits names and values up to a count each, and counts how often it was asked.
class CountingBuilder final : public json_builder::Builder {
 public:
  CountingBuilder(std::size_t names, std::size_t values)
      : Builder(json_builder::RepeatedName::KeepLastValue), names_(names), values_(values) {}

  std::size_t names_asked = 0;
  std::size_t values_asked = 0;

 private:
  bool admit_value(const json_builder::Place&) override { return ++values_asked <= values_; }
  bool admit_name(const json_builder::Place&, std::string_view, bool) override {
    return ++names_asked <= names_;
  }

  std::size_t names_;
  std::size_t values_;
};

using testing::array_of;
using testing::object_of;

TEST(JsonBuilder, ReadingStopsAtTheFirstRefusal) {
  constexpr std::size_t kAll = 100000;
  struct Case {
    std::string what;
    std::string text;
    std::size_t names_admitted;
    std::size_t values_admitted;
    bool read;
    std::size_t names_asked;
    std::size_t values_asked;
  };
  const Case cases[] = {
      {"a million members, a thousand admitted", object_of(1000000), 1000, kAll + 1, false, 1001,
       1001},
      {"a million elements, a thousand admitted", array_of(1000000), 0, 1000, false, 0, 1001},
      {"a hundred thousand members, all admitted", object_of(kAll), kAll, kAll + 1, true, kAll,
       kAll + 1},
      {"a refusal inside the first member", R"({"a":[1,2,3],"b":0})", 10, 2, false, 1, 3},
  };
  for (const auto& c : cases) {
    CountingBuilder builder(c.names_admitted, c.values_admitted);
    EXPECT_EQ(builder.read(c.text).has_value(), c.read) << c.what;
    EXPECT_EQ(builder.names_asked, c.names_asked) << c.what;
    EXPECT_EQ(builder.values_asked, c.values_asked) << c.what;
  }
}

}  // namespace
}  // namespace quorvane
