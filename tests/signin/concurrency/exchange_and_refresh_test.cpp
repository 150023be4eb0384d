// A browser sign-in's code exchange runs while access_token refreshes go out, all through the
// one shared token client.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "curl_thread_rules.h"
#include "loopback_http_server.h"
#include "shell/app_state_builder.h"
#include "signin/token_endpoint.h"

// The test server comes from the system's cpp-httplib library, which is not built with
// ThreadSanitizer; races reported inside it are about its own unseen locking, not about the
// client under test.
extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so\n"; }

namespace quorvane::signin {
namespace {

TEST(TokenClientConcurrency, ACodeExchangeOverlapsRefreshesOnTheSharedClient) {
  testing::LoopbackHttpServer provider;
  std::mutex mutex;
  std::set<int> connections;  // by the client's port
  int requests = 0;
  provider.server().Post("/oauth/token", [&](const httplib::Request& req, httplib::Response& res) {
    {
      std::lock_guard lock(mutex);
      connections.insert(req.remote_port);
      ++requests;
    }
    // Long enough that the requests of the four threads overlap.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    res.set_content(R"({"access_token":"at","expires_in":3600,"refresh_token":"rt"})",
                    "application/json");
  });
  provider.start();

  const shell::OAuthConfig config{provider.url(""), "QvDesktopTest001"};
  const http::Client client(shell::token_client_settings());
  constexpr int kRounds = 40;
  constexpr std::uint64_t kNow = 1'700'000'000;
  std::atomic<int> issued{0};
  const auto count = [&](const std::expected<IssuedTokens, SignInError>& tokens) {
    if (tokens && tokens->access_token == "at" && tokens->refresh_token == "rt" &&
        tokens->expires_at_unix == kNow + 3600) {
      ++issued;
    }
  };

  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      count(exchange_code(client, config, "http://127.0.0.1:50123/callback", "code",
                          "pW3mZl8Qx_kR-2vNqA0bY7cT5sJ1hF9eG4dU6iO8oLe", kNow));
    }
  });
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) count(refresh_token_grant(client, config, "rt", kNow));
    });
  }
  for (auto& thread : threads) thread.join();

  const auto breaks = testing::curl_thread_rule_breaks();
  EXPECT_EQ(breaks.handle_in_two_transfers, 0u);
  EXPECT_EQ(breaks.connection_cache_shared_at_once, 0u);
  EXPECT_EQ(issued.load(), 4 * kRounds);
  std::lock_guard lock(mutex);
  EXPECT_EQ(requests, 4 * kRounds);
  // Connections are still reused.
  EXPECT_LT(connections.size(), static_cast<std::size_t>(requests) / 2);
}

}  // namespace
}  // namespace quorvane::signin
