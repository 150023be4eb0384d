#include "window/page_channel.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "case_name.h"

namespace quorvane::window {
namespace {

// One step of a lane: add an item (a letter; "F" in front of it when it carries a file) or
// report one file read; after each step, every item free to leave is taken.
struct LaneCase {
  const char* name;
  std::size_t max_files;
  std::vector<std::string>
      steps;  // "a" adds a short item, "Fa" one with a file, "read" a file read
  std::vector<std::string> leaving;  // what left after each step, joined
};

class OrderedFileLaneTest : public ::testing::TestWithParam<LaneCase> {};

TEST_P(OrderedFileLaneTest, ItemsLeaveInOrderWithTheirFilesBounded) {
  const LaneCase& c = GetParam();
  OrderedFileLane<std::string> lane(c.max_files);
  ASSERT_EQ(c.steps.size(), c.leaving.size());
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const std::string& step = c.steps[i];
    if (step == "read") {
      lane.file_done();
    } else if (step.starts_with("F")) {
      lane.add(step.substr(1), true);
    } else {
      lane.add(step, false);
    }
    std::string left;
    while (auto item = lane.next()) left += *item;
    EXPECT_EQ(left, c.leaving[i]) << c.name << ", after step " << i << " (" << step << ")";
    EXPECT_LE(lane.files_in_flight(), c.max_files) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrderedFileLaneTest,
    ::testing::Values(
        LaneCase{"short items never wait on an empty lane", 1, {"a", "b", "c"}, {"a", "b", "c"}},
        LaneCase{"files up to the bound leave at once", 2, {"Fa", "Fb"}, {"a", "b"}},
        LaneCase{"a file past the bound waits for a read",
                 2,
                 {"Fa", "Fb", "Fc", "read", "read"},
                 {"a", "b", "", "c", ""}},
        LaneCase{"a short item behind a waiting file waits behind it",
                 1,
                 {"Fa", "Fb", "c", "Fd", "read", "read"},
                 {"a", "", "", "", "bc", "d"}},
        LaneCase{"a read with nothing in flight changes nothing",
                 1,
                 {"read", "Fa", "Fb"},
                 {"", "a", ""}}),
    [](const auto& info) { return testing::case_name(info.param.name); });

TEST(LongAnswers, EachAnswerIsTakenOnceByItsTicketAndEndsWithItsProcess) {
  LongAnswers answers;
  const auto process = answers.generation();
  const auto first = answers.leave("first", process);
  const auto second = answers.leave("second", process);
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(answers.take(*second), "second");
  EXPECT_EQ(answers.take(*second), std::nullopt);
  EXPECT_EQ(answers.take(*second + 100), std::nullopt);

  answers.process_ended();
  EXPECT_EQ(answers.take(*first), std::nullopt);
  // An answer to a call of the ended process, coming late, is not kept for a request that
  // cannot come.
  EXPECT_EQ(answers.leave("late", process), std::nullopt);
  EXPECT_EQ(answers.size(), 0u);
  // The next process's tickets are new ones.
  const auto third = answers.leave("third", answers.generation());
  ASSERT_TRUE(third);
  EXPECT_GT(*third, *second);
}

}  // namespace
}  // namespace quorvane::window
