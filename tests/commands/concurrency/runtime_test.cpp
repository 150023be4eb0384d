#include "commands/runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "commands/blocking_lane.h"

namespace quorvane::commands {
namespace {

using namespace std::chrono_literals;

// Blocks every caller until `count` have arrived, or `limit` passes; true when all arrived.
class Gate {
 public:
  explicit Gate(int count) : remaining_(count) {}
  bool arrive_and_wait(std::chrono::milliseconds limit = 20s) {
    std::unique_lock lock(mutex_);
    if (--remaining_ <= 0) all_.notify_all();
    return all_.wait_for(lock, limit, [this] { return remaining_ <= 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_;
  int remaining_;
};

TEST(Runtime, RunsManyBlockingJobsAtOnceWithFewWorkers) {
  constexpr int kJobs = 64;
  Gate gate(kJobs);
  std::atomic<int> all_met{0};
  std::atomic<int> continued{0};
  {
    Runtime runtime(RuntimeSettings{.workers = 2});
    for (int i = 0; i < kJobs; ++i) {
      runtime.spawn([&] {
        runtime.run_blocking<bool>([&] { return gate.arrive_and_wait(); },
                                   [&](std::optional<bool> met) {
                                     if (met.value_or(false)) ++all_met;
                                     ++continued;
                                   });
      });
    }
  }  // the destructor waits for every task, job and continuation
  EXPECT_EQ(continued.load(), kJobs);
  EXPECT_EQ(all_met.load(), kJobs);
}

TEST(Runtime, AJobThatThrowsContinuesWithoutAResult) {
  std::promise<bool> had_result;
  Runtime runtime;
  runtime.run_blocking<int>([]() -> int { throw std::runtime_error("store gone"); },
                            [&](std::optional<int> r) { had_result.set_value(r.has_value()); });
  EXPECT_FALSE(had_result.get_future().get());
}

TEST(Runtime, ReusesIdleBlockingThreadsAndLetsThemEnd) {
  const auto wait_until = [](auto condition) {
    for (int i = 0; i < 1000 && !condition(); ++i) std::this_thread::sleep_for(10ms);
    return condition();
  };
  Runtime runtime(RuntimeSettings{.workers = 1, .blocking_keep_alive = 1000ms});
  for (int i = 0; i < 5; ++i) {
    std::promise<void> done;
    runtime.spawn_blocking([&] { done.set_value(); });
    done.get_future().get();
    ASSERT_TRUE(wait_until([&] { return runtime.idle_blocking_threads() == 1; }));
  }
  EXPECT_EQ(runtime.blocking_threads(), 1u);  // one thread served all five
  EXPECT_TRUE(wait_until([&] { return runtime.blocking_threads() == 0; }));
  std::promise<void> again;  // a pool that shrank to nothing starts a thread again
  runtime.spawn_blocking([&] { again.set_value(); });
  EXPECT_EQ(again.get_future().wait_for(10s), std::future_status::ready);
}

TEST(Runtime, QueuesJobsBeyondTheThreadCapAndRunsThemAll) {
  std::atomic<int> ran{0};
  {
    Runtime runtime(RuntimeSettings{.workers = 2, .max_blocking_threads = 3});
    for (int i = 0; i < 50; ++i) {
      runtime.spawn_blocking([&] {
        std::this_thread::sleep_for(1ms);
        ++ran;
      });
    }
    EXPECT_LE(runtime.blocking_threads(), 3u);
  }
  EXPECT_EQ(ran.load(), 50);
}

TEST(Runtime, ABlockingThreadThatCannotStartIsNotCounted) {
  RuntimeSettings settings{.workers = 1, .max_blocking_threads = 1};
  int starts = 0;  // spawn_blocking is only called from this thread
  settings.start_blocking_thread = [&](std::function<void()> body) {
    if (starts++ == 0) {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    return std::thread(std::move(body));
  };
  Runtime runtime(settings);

  auto held_by_job = std::make_shared<int>();
  bool ran = false;
  EXPECT_THROW(runtime.spawn_blocking([&ran, held_by_job] { ran = true; }), std::system_error);
  EXPECT_EQ(held_by_job.use_count(), 1) << "the job is given back, not left queued";
  EXPECT_EQ(runtime.blocking_threads(), 0u);

  // With a cap of one, a thread counted but never started would leave this job waiting forever.
  std::promise<void> done;
  runtime.spawn_blocking([&] { done.set_value(); });
  EXPECT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_EQ(runtime.blocking_threads(), 1u);
  EXPECT_FALSE(ran);
}

// Closing: the stop waits for a job in flight and the continuation it hands on, joins every
// thread, and drops what is given afterwards unrun (its captures, a responder among them, go at
// once). A job that outlasts the grace is reported instead of waited for.
TEST(Runtime, AStopFinishesWorkInFlightThenDropsLaterWork) {
  Runtime runtime(RuntimeSettings{.workers = 2});
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> continued{false};
  runtime.run_blocking<int>(
      [released] {
        released.wait();
        return 7;
      },
      [&](std::optional<int> value) { continued = value == 7; });
  EXPECT_FALSE(runtime.stop(50ms)) << "the stop did not wait for the job in flight";
  std::thread releaser([&] {
    std::this_thread::sleep_for(50ms);
    release.set_value();
  });
  EXPECT_TRUE(runtime.stop(10s));
  releaser.join();
  EXPECT_TRUE(continued.load());
  EXPECT_EQ(runtime.blocking_threads(), 0u);

  auto dropped = std::make_shared<int>(0);
  std::weak_ptr<int> watch = dropped;
  runtime.spawn([dropped = std::move(dropped)] { ++*dropped; });
  EXPECT_TRUE(watch.expired()) << "work given after the stop was kept";
  auto dropped_job = std::make_shared<int>(0);
  watch = dropped_job;
  runtime.spawn_blocking([dropped_job = std::move(dropped_job)] { ++*dropped_job; });
  EXPECT_TRUE(watch.expired()) << "a job given after the stop was kept";
}

// Jobs past the lane's limit start in the order given, once a running one ends, and none is lost
// however many wait.
TEST(BlockingLane, JobsBeyondTheLimitStartInTheOrderGivenAsRunningOnesEnd) {
  constexpr int kJobs = 200;
  std::mutex mutex;
  std::vector<int> started;
  int running = 0;
  int most_running = 0;
  std::promise<void> all_done;
  {
    Runtime runtime(RuntimeSettings{.workers = 2});
    BlockingLane lane(runtime, 1);
    for (int i = 0; i < kJobs; ++i) {
      lane.spawn([&, i] {
        {
          const std::lock_guard lock(mutex);
          started.push_back(i);
          most_running = std::max(most_running, ++running);
        }
        std::this_thread::yield();
        const std::lock_guard lock(mutex);
        --running;
        if (started.size() == kJobs) all_done.set_value();
      });
    }
    ASSERT_EQ(all_done.get_future().wait_for(20s), std::future_status::ready);
    EXPECT_EQ(lane.waiting(), 0u);
  }
  std::vector<int> in_order(kJobs);
  for (int i = 0; i < kJobs; ++i) in_order[i] = i;
  EXPECT_EQ(started, in_order);
  EXPECT_EQ(most_running, 1);
}

}  // namespace
}  // namespace quorvane::commands
