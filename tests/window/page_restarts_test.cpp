/*
 * Runs lists of process end times through PageRestarts, with a new object for each row, and
 * compares the decision after each end with the expected one.
 */
#include "window/page_restarts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace quorvane::window {
namespace {

using namespace std::chrono_literals;

struct RestartCase {
  const char* name;
  std::vector<std::chrono::seconds> ends;  // when the page's process ended, from the start
  std::vector<bool> restarted;             // the decision after each end
};

TEST(PageRestarts, ThePageStartsAgainUnlessItEndedThreeTimesWithinAMinute) {
  // Ends exactly 60 seconds apart no longer count together: ends at 0, 30 and 60 all restart,
  // while 0, 30 and 59 give up. At 70 the ends 30, 60 and 70 lie within 40 seconds, so the fourth
  // decision is false.
  const std::vector<RestartCase> cases = {
      {"one end", {0s}, {true}},
      {"two ends close together", {0s, 1s}, {true, true}},
      {"a third end within the minute gives up", {0s, 1s, 2s}, {true, true, false}},
      {"the minute counts from the oldest end", {0s, 30s, 59s}, {true, true, false}},
      {"ends spread out never give up", {0s, 40s, 80s, 120s, 160s}, {true, true, true, true, true}},
      {"an end past the minute forgets the oldest", {0s, 30s, 60s, 70s}, {true, true, true, false}},
      {"once given up it stays so", {0s, 1s, 2s, 600s}, {true, true, false, false}},
  };
  for (const auto& c : cases) {
    PageRestarts restarts;
    const auto start = PageRestarts::Clock::time_point{} + 1000s;
    std::vector<bool> decided;
    for (const auto end : c.ends) decided.push_back(restarts.restart_after_end(start + end));
    EXPECT_EQ(decided, c.restarted) << c.name;
  }
}

}  // namespace
}  // namespace quorvane::window
