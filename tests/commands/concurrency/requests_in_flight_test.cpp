// Several api_request calls at once: each is in flight at the same time as the others, on its own
// blocking thread and client, and each gets its own answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "command_answer_probe.h"
#include "commands/dispatcher.h"
#include "core/base64.h"
#include "loopback_http_server.h"

// The test server's library is not built for ThreadSanitizer, so its own locking is invisible.
extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so\n"; }

namespace quorvane::commands {
namespace {

using namespace std::chrono_literals;

// Sends `calls` api_request calls at once for /api/v1/item/<i> of `server`, then checks that
// each is answered once, with its own item.
void request_items_at_once(testing::LoopbackHttpServer& server, int calls,
                           RuntimeSettings settings) {
  shell::AppState state;
  state.api_base_url = server.url("/api");
  std::vector<std::unique_ptr<testing::CommandAnswerProbe>> probes;
  {
    Runtime runtime(std::move(settings));
    CommandThread command_thread;
    for (int i = 0; i < calls; ++i) {
      probes.push_back(std::make_unique<testing::CommandAnswerProbe>());
      const Json args = {{"request",
                          {{"method", "GET"},
                           {"url", server.url("/api/v1/item/" + std::to_string(i))},
                           {"headers", Json::array()}}}};
      ASSERT_TRUE(dispatch_command(state, runtime, command_thread, "api_request", args,
                                   probes.back()->responder()));
    }
    for (int i = 0; i < calls; ++i) {
      const auto answer = probes[i]->wait();
      ASSERT_TRUE(answer.has_value());
      ASSERT_TRUE(answer->has_value()) << answer->error();
      EXPECT_EQ((**answer)["status"], 200);
      EXPECT_EQ(base64::decode_strict((**answer)["bodyBase64"].get<std::string>()),
                "item " + std::to_string(i));
    }
  }
  for (const auto& probe : probes) EXPECT_EQ(probe->count(), 1u);
}

TEST(RequestsInFlight, AllCallsAreOpenAtOnceAndEachGetsItsAnswer) {
  constexpr int kCalls = 12;
  std::mutex mutex;
  std::condition_variable all_arrived;
  int arrived = 0;

  testing::LoopbackHttpServer server;
  server.server().new_task_queue = [] { return new httplib::ThreadPool(kCalls + 4); };
  server.server().Get("/api/v1/item/(\\d+)",
                      [&](const httplib::Request& req, httplib::Response& res) {
                        std::unique_lock lock(mutex);
                        ++arrived;
                        all_arrived.notify_all();
                        // Answers only once every call is open: calls run one after another would
                        // never get here.
                        if (!all_arrived.wait_for(lock, 20s, [&] { return arrived >= kCalls; })) {
                          res.status = 503;
                          return;
                        }
                        res.set_content("item " + req.matches[1].str(), "text/plain");
                      });
  server.start();
  request_items_at_once(server, kCalls, RuntimeSettings{.workers = 2});
}

// A burst larger than the lane of service requests: never more than its limit are open at once
// (each holds a connection and its sockets), the rest wait their turn, and every call is answered.
TEST(RequestsInFlight, ABurstBeyondTheLimitWaitsItsTurnAndEveryCallIsAnswered) {
  constexpr int kCalls = 24;
  constexpr std::size_t kLimit = 3;
  std::mutex mutex;
  int open = 0;
  int most_open = 0;

  testing::LoopbackHttpServer server;
  server.server().new_task_queue = [] { return new httplib::ThreadPool(kCalls + 4); };
  server.server().Get("/api/v1/item/(\\d+)",
                      [&](const httplib::Request& req, httplib::Response& res) {
                        {
                          const std::lock_guard lock(mutex);
                          most_open = std::max(most_open, ++open);
                        }
                        // Long enough that calls let through together would overlap.
                        std::this_thread::sleep_for(20ms);
                        {
                          const std::lock_guard lock(mutex);
                          --open;
                        }
                        res.set_content("item " + req.matches[1].str(), "text/plain");
                      });
  server.start();
  request_items_at_once(server, kCalls,
                        RuntimeSettings{.workers = 2, .max_service_requests = kLimit});
  EXPECT_GE(most_open, 2) << "the calls did not overlap at all";
  EXPECT_LE(most_open, static_cast<int>(kLimit));
}

}  // namespace
}  // namespace quorvane::commands
