// The command thread: one command at a time, in arrival order, commands that run apart beside the
// queue in turns, and a stop that ends a waiting command and joins, or reports a stubborn one.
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

// Runs `task` apart when the turn is free, the way the dispatcher does: the turn ends with the
// task. False when another command has the turn.
bool run_apart_in_turn(CommandThread& commands, CommandThread::Task task) {
  if (!commands.try_begin_apart_turn()) return false;
  commands.run_apart([&commands, task = std::move(task)](std::stop_token stop) mutable {
    task(stop);
    commands.end_apart_turn();
  });
  return true;
}

// A command run apart waits without holding the queue; while it has the turn another one is
// refused at once; a stop ends it with the queue's own and joins both threads.
TEST(CommandThread, ACommandRunApartHoldsNothingQueuedAndRefusesASecond) {
  CommandThread commands;
  Gate apart_waiting;
  std::atomic<bool> apart_saw_stop{false};
  ASSERT_TRUE(run_apart_in_turn(commands, [&](std::stop_token stop) {
    apart_waiting.open();
    while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
    apart_saw_stop = true;
  }));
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
  ASSERT_TRUE(queued_done.wait(1s)) << "a queued command waited behind one run apart";
  EXPECT_FALSE(run_apart_in_turn(commands, [](std::stop_token) {}));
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

// Turns follow one another on the one thread kept for them: a command that finds the turn free
// after the last one ended runs, and all of them ran on the same thread.
TEST(CommandThread, CommandsRunApartOneAfterAnotherShareOneThread) {
  CommandThread commands;
  std::mutex mutex;
  std::vector<std::thread::id> threads;
  for (int i = 0; i < 50; ++i) {
    Gate done;
    ASSERT_TRUE(run_apart_in_turn(commands, [&](std::stop_token) {
      std::lock_guard lock(mutex);
      threads.push_back(std::this_thread::get_id());
      done.open();
    }));
    ASSERT_TRUE(done.wait());
    // The turn ends just after the task's body; wait for it as the page waits for an answer.
    while (!commands.try_begin_apart_turn()) std::this_thread::yield();
    commands.end_apart_turn();
  }
  std::lock_guard lock(mutex);
  for (const auto& id : threads) EXPECT_EQ(id, threads.front());
  EXPECT_NE(threads.front(), std::this_thread::get_id());
}

// A command that ignores the stop: the stop reports it after the grace instead of waiting, and
// the owner's end waits for it, so nothing it uses goes first.
TEST(CommandThread, AStubbornCommandIsWaitedForByItsOwner) {
  for (const bool apart : {false, true}) {
    Gate release;
    Gate started;
    std::atomic<bool> finished{false};
    std::thread releaser;
    {
      CommandThread commands;
      CommandThread::Task task = [&](std::stop_token) {
        started.open();
        release.wait();
        finished = true;
      };
      if (apart) {
        ASSERT_TRUE(run_apart_in_turn(commands, std::move(task)));
      } else {
        commands.post(std::move(task));
      }
      ASSERT_TRUE(started.wait());
      EXPECT_FALSE(commands.stop(50ms));
      EXPECT_FALSE(finished.load());
      releaser = std::thread([&] {
        std::this_thread::sleep_for(50ms);
        release.open();
      });
    }
    EXPECT_TRUE(finished.load()) << "the owner ended before its command";
    releaser.join();
  }
}

}  // namespace
}  // namespace quorvane::commands
