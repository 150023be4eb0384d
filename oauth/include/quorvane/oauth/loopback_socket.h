#pragma once
// The listening socket of one browser sign-in, bound to 127.0.0.1 on a port the system picks.
#include <cstdint>
#include <expected>

#include "quorvane/oauth/callback_outcome.h"

namespace quorvane::oauth {

// Owns one file descriptor and closes it when dropped.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(other.release()) {}
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() { close(); }

  [[nodiscard]] int fd() const { return fd_; }
  [[nodiscard]] bool valid() const { return fd_ >= 0; }
  int release();
  void close();

 private:
  int fd_ = -1;
};

struct LoopbackListener {
  Socket socket;
  std::uint16_t port = 0;
};

// An IPv4 TCP socket bound to 127.0.0.1 port 0 and listening with a backlog of 128. Fails with
// ListenerFailed when any step fails or the bound address is not IPv4 127.0.0.1.
[[nodiscard]] std::expected<LoopbackListener, CallbackError> open_loopback_listener();

// Sends the listener a refusal callback so that a wait ends at once instead of at its time
// limit. Failures are ignored: the wait then ends by itself.
void send_release_request(std::uint16_t port);

}  // namespace quorvane::oauth
