#pragma once
// The service API proxy: one HTTP request under the configured API base, with a fresh client per
// call, five methods, six request headers, no redirects and a 32 MiB cap on the decoded body.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "commands/command_answer.h"
#include "core/json.h"
#include "http/client.h"

namespace quorvane::commands {

inline constexpr std::chrono::milliseconds kApiRequestTimeout{30000};
inline constexpr std::chrono::milliseconds kApiConnectTimeout{30000};
inline constexpr std::size_t kMaxApiBodyBytes = 33554432;  // 32 MiB, counted after decoding

struct ApiRequest {
  std::string method;
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // in the page's order
  std::optional<std::string> body;                           // nullopt: no body
};

struct ApiResponse {
  std::uint16_t status = 0;
  std::string content_type;  // "" when none
  std::string body_base64;
  std::optional<std::string> workspace_id;  // lower case, or none
};

enum class ApiRequestError {
  OutsideApiBase,  // shell::kApiAddressNotConfiguredMessage
  NotSent,         // kRequestNotSent
};

[[nodiscard]] std::string_view api_request_error_text(ApiRequestError error);

// The client settings of one call: 30 s overall, 30 s connect, 32 MiB body, no reuse; the call
// ends early when `stop` is stopped (the application closes).
[[nodiscard]] http::ClientSettings api_client_settings(std::stop_token stop = {});

// Reads the `request` argument: an object with `method`, `url`, `headers` and an optional `body`
// (other members ignored), or an array of exactly those four. The error is the reason, for the
// invalid-arguments message.
[[nodiscard]] std::expected<ApiRequest, std::string> read_api_request(const Json& value);

// The text to send when `url` is the base itself or lies under the base's path, or nullopt.
// Both are parsed: scheme, host and port must be the base's, and the path, with its dot segments
// (plain or percent-encoded) resolved, must be the base's path or lie under it. The answer is
// the parsed URL's serialisation less any fragment, so the server is asked for exactly the
// address that was checked.
[[nodiscard]] std::optional<std::string> url_under_api_base(std::string_view api_base,
                                                            std::string_view url);

// The workspace header value in lower case when it has the 8-4-4-4-12 hexadecimal form.
[[nodiscard]] std::optional<std::string> workspace_id_from_header(std::string_view value);

// Sends the request and blocks until the whole answer is read. `settings` are the fixed ones in
// the application; tests shorten the time limits.
[[nodiscard]] std::expected<ApiResponse, ApiRequestError> perform_api_request(
    std::string api_base, ApiRequest request,
    const http::ClientSettings& settings = api_client_settings());

// The answer record, members in order, the Base64 text moved in.
[[nodiscard]] Json to_json(ApiResponse response);

}  // namespace quorvane::commands
