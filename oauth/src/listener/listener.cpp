#include "quorvane/oauth/listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "quorvane/oauth/callback_request.h"

namespace quorvane::oauth {
namespace {

bool set_non_blocking(int fd, bool non_blocking) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  const int wanted = non_blocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return ::fcntl(fd, F_SETFL, wanted) == 0;
}

bool is_loopback_v4_peer(const sockaddr_storage& peer) {
  if (peer.ss_family != AF_INET) return false;
  return reinterpret_cast<const sockaddr_in&>(peer).sin_addr.s_addr == htonl(INADDR_LOOPBACK);
}

// Failures that concern one connection attempt rather than the listening socket: a signal, or a
// client that reset its connection before it was accepted.
bool is_transient_accept_failure(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ECONNABORTED;
}

using Clock = std::chrono::steady_clock;

// Waits until `fd` has bytes to read (or the peer closed or failed it). False when `until` comes
// first or a stop is asked for; the stop is looked at every `slice`.
bool wait_readable(int fd, Clock::time_point until, const std::stop_token& stop,
                   std::chrono::milliseconds slice) {
  for (;;) {
    if (stop.stop_requested()) return false;
    const auto left = until - Clock::now();
    if (left <= Clock::duration::zero()) return false;
    const auto wait = std::min(std::chrono::ceil<std::chrono::milliseconds>(left), slice);
    pollfd ready{fd, POLLIN, 0};
    const int got = ::poll(&ready, 1, static_cast<int>(std::max<long long>(wait.count(), 1)));
    if (got > 0) return true;
    if (got < 0 && errno != EINTR) return false;
  }
}

// Reads until the head ends, the peer closes, a read fails, the buffer is full, or a read waits
// longer than its own timeout or past the wait's deadline: a client that sends a byte now and
// then cannot stretch the wait beyond its limit.
std::string read_request(int fd, Clock::time_point deadline, const ListenerLimits& limits,
                         const std::stop_token& stop) {
  std::array<char, kRequestBufferSize> buffer;
  std::size_t received = 0;
  while (received < buffer.size()) {
    if (has_complete_head(std::string_view(buffer.data(), received))) break;
    const auto until = std::min(Clock::now() + limits.read_timeout, deadline);
    if (!wait_readable(fd, until, stop, limits.poll_interval)) break;
    const ssize_t got = ::recv(fd, buffer.data() + received, buffer.size() - received, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    received += static_cast<std::size_t>(got);
  }
  return std::string(buffer.data(), received);
}

}  // namespace

void write_callback_page(int connection_fd) {
  std::string_view rest = kCallbackAnswer;
  while (!rest.empty()) {
    const ssize_t sent = ::send(connection_fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(sent));
  }
}

CallbackOutcome wait_for_callback(Socket listening, std::string expected_state,
                                  ListenerLimits limits, std::stop_token stop) {
  if (!set_non_blocking(listening.fd(), true)) {
    return std::unexpected(CallbackError::ListenerFailed);
  }
  const auto deadline = Clock::now() + limits.time_limit;
  while (true) {
    if (stop.stop_requested()) return std::unexpected(CallbackError::Cancelled);
    if (Clock::now() >= deadline) return std::unexpected(CallbackError::TimedOut);
    sockaddr_storage peer{};
    socklen_t peer_length = sizeof peer;
    Socket connection(
        ::accept4(listening.fd(), reinterpret_cast<sockaddr*>(&peer), &peer_length, SOCK_CLOEXEC));
    if (!connection.valid()) {
      if (!is_transient_accept_failure(errno)) {
        return std::unexpected(CallbackError::ListenerFailed);
      }
      std::this_thread::sleep_for(limits.poll_interval);
      continue;
    }
    if (!is_loopback_v4_peer(peer)) continue;
    // Accepted sockets may inherit the listener's non-blocking mode on some systems.
    (void)set_non_blocking(connection.fd(), false);

    const std::string request = read_request(connection.fd(), deadline, limits, stop);
    const RequestExamination examination = examine_request(request, expected_state);
    if (examination.kind == RequestKind::Incomplete) continue;
    write_callback_page(connection.fd());
    if (examination.kind == RequestKind::Callback) return *examination.outcome;
  }
}

ListenerThread::ListenerThread(Socket listening, std::string expected_state, ListenerLimits limits,
                               std::stop_token stop)
    : thread_([this, socket = std::move(listening), state = std::move(expected_state), limits,
               stop = std::move(stop)]() mutable {
        outcome_ = wait_for_callback(std::move(socket), std::move(state), limits, std::move(stop));
      }) {}

ListenerThread::~ListenerThread() {
  if (thread_.joinable()) thread_.join();
}

CallbackOutcome ListenerThread::join() {
  if (thread_.joinable()) thread_.join();
  if (!outcome_) return std::unexpected(CallbackError::ListenerFailed);
  return *outcome_;
}

}  // namespace quorvane::oauth
