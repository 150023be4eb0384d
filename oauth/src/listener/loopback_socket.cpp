#include "quorvane/oauth/loopback_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace quorvane::oauth {
namespace {

constexpr int kBacklog = 128;
constexpr std::string_view kReleaseRequest =
    "GET /callback?error=access_denied HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
static_assert(kReleaseRequest.size() == 82);

sockaddr_in loopback_address(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

// The self check matters: without it a self-move would close the descriptor and leave the socket
// empty.
Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.release();
  }
  return *this;
}

// Passes ownership to the caller, who must now close the descriptor; the -1 left behind turns a
// later close() into a no-op.
int Socket::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void Socket::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::expected<LoopbackListener, CallbackError> open_loopback_listener() {
  const auto failed = std::unexpected(CallbackError::ListenerFailed);
  Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.valid()) return failed;
  // Port 0 lets the system choose a free port, so the real number is known only from getsockname()
  // below.
  const sockaddr_in wanted = loopback_address(0);
  if (::bind(socket.fd(), reinterpret_cast<const sockaddr*>(&wanted), sizeof wanted) != 0) {
    return failed;
  }
  if (::listen(socket.fd(), kBacklog) != 0) return failed;

  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  if (::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    return failed;
  }
  if (bound.ss_family != AF_INET) return failed;
  const auto& bound_v4 = reinterpret_cast<const sockaddr_in&>(bound);
  if (bound_v4.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) return failed;
  return LoopbackListener{std::move(socket), ntohs(bound_v4.sin_port)};
}

void send_release_request(std::uint16_t port) {
  Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.valid()) return;
  const sockaddr_in address = loopback_address(port);
  if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return;
  }
  std::string_view rest = kReleaseRequest;
  // A send may take only part of the text: if 50 of the 82 bytes go out, the next turn sends the
  // other 32. MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE that could end
  // the process.
  while (!rest.empty()) {
    const ssize_t sent = ::send(socket.fd(), rest.data(), rest.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(sent));
  }
}

}  // namespace quorvane::oauth
