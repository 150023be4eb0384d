// The command thread: one command at a time, in arrival order, commands that run apart beside the
// queue, and a stop that ends a waiting command or leaves a stubborn one to finish alone.
#include "commands/command_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvane::commands {
namespace {

using namespace std::chrono_literals;

// A one-way signal between threads.
class Gate {
 public:
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool wait(std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// Counts the tasks that were destroyed without having run.
struct DropCounter {
  explicit DropCounter(std::shared_ptr<std::atomic<int>> count) : count(std::move(count)) {}
  DropCounter(DropCounter&& other) noexcept : count(std::move(other.count)), ran(other.ran) {}
  ~DropCounter() {
    if (count && !ran) ++*count;
  }
  std::shared_ptr<std::atomic<int>> count;
  bool ran = false;
};

TEST(CommandThread, RunsCommandsOneAtATimeInArrivalOrderWithoutHoldingThePoster) {
  CommandThread commands;
  Gate first_running;
  Gate release_first;
  commands.post([&](std::stop_token) {
    first_running.open();
    release_first.wait();
  });
  ASSERT_TRUE(first_running.wait());

  // The first command is still running; posting goes on regardless.
  std::mutex mutex;
  std::vector<int> order;
  std::atomic<int> running{0};
  std::atomic<int> most_at_once{0};
  Gate all_done;
  constexpr int kCommands = 20;
  for (int i = 0; i < kCommands; ++i) {
    commands.post([&, i](std::stop_token) {
      const int now = ++running;
      int seen = most_at_once.load();
      while (now > seen && !most_at_once.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(1ms);
      {
        std::lock_guard lock(mutex);
        order.push_back(i);
      }
      --running;
      if (i == kCommands - 1) all_done.open();
    });
  }
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(order.empty());
  }
  release_first.open();
  ASSERT_TRUE(all_done.wait());

  std::lock_guard lock(mutex);
  ASSERT_EQ(order.size(), static_cast<std::size_t>(kCommands));
  for (int i = 0; i < kCommands; ++i) EXPECT_EQ(order[i], i);
  EXPECT_EQ(most_at_once.load(), 1);
}

TEST(CommandThread, AStopEndsAWaitingCommandAndDropsTheQueuedOnes) {
  auto dropped = std::make_shared<std::atomic<int>>(0);
  CommandThread commands;
  Gate waiting;
  std::atomic<bool> saw_stop{false};
  commands.post([&](std::stop_token stop) {
    waiting.open();
    while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
    saw_stop = true;
  });
  for (int i = 0; i < 3; ++i) {
    commands.post(
        [counter = DropCounter(dropped)](std::stop_token) mutable { counter.ran = true; });
  }
  ASSERT_TRUE(waiting.wait());

  EXPECT_TRUE(commands.stop(5s));
  EXPECT_TRUE(saw_stop.load());
  EXPECT_EQ(dropped->load(), 3);

  // Nothing runs after a stop.
  commands.post([counter = DropCounter(dropped)](std::stop_token) mutable { counter.ran = true; });
  EXPECT_EQ(dropped->load(), 4);
}

// A command run apart waits without holding the queue; a stop ends it with the queue's own.
TEST(CommandThread, ACommandRunApartHoldsNothingQueued) {
  CommandThread commands;
  Gate apart_waiting;
  std::atomic<bool> apart_saw_stop{false};
  commands.run_apart([&](std::stop_token stop) {
    apart_waiting.open();
    while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
    apart_saw_stop = true;
  });
  ASSERT_TRUE(apart_waiting.wait());

  std::mutex mutex;
  std::vector<int> order;
  Gate queued_done;
  for (int i = 0; i < 5; ++i) {
    commands.post([&, i](std::stop_token) {
      std::lock_guard lock(mutex);
      order.push_back(i);
      if (i == 4) queued_done.open();
    });
  }
  Gate second_apart_ran;
  commands.run_apart([&](std::stop_token) { second_apart_ran.open(); });
  ASSERT_TRUE(queued_done.wait(1s)) << "a queued command waited behind one run apart";
  ASSERT_TRUE(second_apart_ran.wait(1s)) << "one command run apart waited behind another";
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  }
  EXPECT_FALSE(apart_saw_stop.load());

  EXPECT_TRUE(commands.stop(5s));
  EXPECT_TRUE(apart_saw_stop.load()) << "the stop returned before the command run apart ended";

  // Nothing runs apart after a stop.
  auto dropped = std::make_shared<std::atomic<int>>(0);
  commands.run_apart(
      [counter = DropCounter(dropped)](std::stop_token) mutable { counter.ran = true; });
  EXPECT_EQ(dropped->load(), 1);
}

// A command run apart that cannot give up in time is left to finish alone too.
TEST(CommandThread, AStubbornCommandRunApartOutlivesTheStop) {
  auto release = std::make_shared<Gate>();
  auto finished = std::make_shared<Gate>();
  auto started = std::make_shared<Gate>();
  CommandThread commands;
  commands.run_apart([release, finished, started](std::stop_token) {
    started->open();
    release->wait();
    finished->open();
  });
  ASSERT_TRUE(started->wait());
  EXPECT_FALSE(commands.stop(50ms));
  release->open();
  EXPECT_TRUE(finished->wait());
}

// A command that cannot give up in time is left to finish alone, after its owner is gone.
TEST(CommandThread, AStubbornCommandOutlivesItsOwnerSafely) {
  auto release = std::make_shared<Gate>();
  auto finished = std::make_shared<Gate>();
  auto started = std::make_shared<Gate>();
  {
    CommandThread commands;
    commands.post([release, finished, started](std::stop_token) {
      started->open();
      release->wait();
      finished->open();
    });
    ASSERT_TRUE(started->wait());
    EXPECT_FALSE(commands.stop(50ms));
  }
  release->open();
  EXPECT_TRUE(finished->wait());
  // Gives the thread time to end before the test's process does.
  std::this_thread::sleep_for(20ms);
}

}  // namespace
}  // namespace quorvane::commands
