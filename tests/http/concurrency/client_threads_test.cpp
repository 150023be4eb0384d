#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "http/client.h"
#include "loopback_http_server.h"

// The test server comes from the system's cpp-httplib library, which is not built with
// ThreadSanitizer; races reported inside it are about its own unseen locking, not about the
// client under test.
extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so\n"; }

namespace quorvane::http {
namespace {

// The shared token client is used from the main thread and worker threads at once.
TEST(HttpClientThreads, OneReusingClientServesManyThreads) {
  quorvane::testing::LoopbackHttpServer server;
  server.server().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("hello", "text/plain");
  });
  server.start();

  Client client({.reuse_connections = true});
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10; ++i) {
        const auto response = client.send(Request{"GET", server.url("/hello"), {}, std::nullopt});
        if (response && response->status == 200 && response->body == "hello") ++good;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(good.load(), 80);
}

}  // namespace
}  // namespace quorvane::http
