#pragma once
// The loopback callback listener: waits for the browser's redirect to /callback and answers every
// complete request with a small page that sends the user back to the application.
#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "quorvane/oauth/callback_outcome.h"
#include "quorvane/oauth/loopback_socket.h"

namespace quorvane::oauth {

struct ListenerLimits {
  // Counted on a monotonic clock from the start of the wait.
  std::chrono::milliseconds time_limit = std::chrono::seconds(180);
  // How long one read of a connection may wait for bytes; never past the time limit.
  std::chrono::milliseconds read_timeout = std::chrono::seconds(2);
  // Pause between accepts while no connection is waiting.
  std::chrono::milliseconds poll_interval = std::chrono::milliseconds(15);
};

// The page body and the whole answer (head and body) written to every served request.
inline constexpr std::string_view kCallbackPageBody =
    "<!doctype html><html><head><title>Quorvane</title></head><body><p>You can return to "
    "Quorvane.</p></body></html>";
inline constexpr std::string_view kCallbackAnswer =
    "HTTP/1.1 200 OK\r\n"
    "Content-Type: text/html; charset=utf-8\r\n"
    "Content-Length: 111\r\n"
    "Connection: close\r\n"
    "\r\n"
    "<!doctype html><html><head><title>Quorvane</title></head><body><p>You can return to "
    "Quorvane.</p></body></html>";
static_assert(kCallbackPageBody.size() == 111);
static_assert(kCallbackAnswer.ends_with(kCallbackPageBody));

// Serves `listening` until the callback arrives, the limit passes or accepting fails. The socket
// is closed before this returns. A stop asked for through `stop` ends the wait within a poll
// interval as Cancelled (the application is closing).
[[nodiscard]] CallbackOutcome wait_for_callback(Socket listening, std::string expected_state,
                                                ListenerLimits limits = {},
                                                std::stop_token stop = {});

// Writes the answer page to a connection; failures are ignored.
void write_callback_page(int connection_fd);

// The wait on a thread of its own; the outcome comes back through `join`.
class ListenerThread {
 public:
  ListenerThread(Socket listening, std::string expected_state, ListenerLimits limits = {},
                 std::stop_token stop = {});
  ListenerThread(const ListenerThread&) = delete;
  ListenerThread& operator=(const ListenerThread&) = delete;
  ~ListenerThread();

  // Waits for the thread to end and gives its outcome. Call once.
  [[nodiscard]] CallbackOutcome join();

 private:
  std::optional<CallbackOutcome> outcome_;
  std::thread thread_;
};

}  // namespace quorvane::oauth
