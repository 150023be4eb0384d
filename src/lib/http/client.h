#pragma once
// A small blocking HTTP client over libcurl. One `Client` per settings; `send` may be called
// from any thread. Error statuses are answers; only transport failures are errors.
#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::http {

struct Header {
  std::string name;
  std::string value;
};

struct Request {
  std::string method;  // sent as given
  std::string url;
  std::vector<Header> headers;      // sent in the given spelling and order
  std::optional<std::string> body;  // nullopt: no body at all; "": an empty body
};

struct Response {
  long status = 0;
  std::vector<Header> headers;  // as received (final answer only)
  std::string body;             // after content decoding
  // Set only by `send_keeping_status`: the answer's head arrived but its body could not be read
  // (over `max_body_bytes`, broken off, badly encoded, or out of time), so it was dropped.
  bool body_unreadable = false;
  // First header whose name equals `name` in ASCII case-insensitive comparison.
  [[nodiscard]] std::optional<std::string_view> header(std::string_view name) const;
};

enum class TransportError {
  Failed,        // connection, TLS, protocol or any other transport failure
  TimedOut,      // the overall or connect time limit ran out
  BodyTooLarge,  // the decoded body exceeded `max_body_bytes`
};

struct ClientSettings {
  std::chrono::milliseconds overall_timeout{15000};
  std::chrono::milliseconds connect_timeout{30000};
  std::size_t max_body_bytes = 10u * 1024 * 1024;
  // Keep idle connections for reuse: a few handles are kept, each with its own connections and
  // each serving one request at a time; off means one connection per request.
  bool reuse_connections = false;
  // Stopped when the application closes: a request in flight then ends as `Failed` within about a
  // second (libcurl's longest idle wait), and later requests fail without being sent.
  std::stop_token stop = {};
};

class Client {
 public:
  explicit Client(ClientSettings settings);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // No redirects are followed, no proxy is used (the environment is not consulted), TLS peers are
  // verified against the system CA store. `accept: */*` and `accept-encoding: gzip` are added
  // when the request lacks them; the delivered body is decoded.
  [[nodiscard]] std::expected<Response, TransportError> send(const Request& request) const;

  // As `send`, but once the answer's head has arrived, a body that cannot be read still gives
  // the answer's status, with an empty body and `body_unreadable` set, for callers whose rules
  // depend on the status.
  [[nodiscard]] std::expected<Response, TransportError> send_keeping_status(
      const Request& request) const;

  [[nodiscard]] const ClientSettings& settings() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  [[nodiscard]] std::expected<Response, TransportError> perform(const Request& request,
                                                                bool keep_status) const;
};

}  // namespace quorvane::http
