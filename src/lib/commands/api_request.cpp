/*
 * Turns a JSON description of an HTTP request into a checked call under the API base, and the
 * answer back into JSON. Reading covers only shape and types, with a readable reason on failure;
 * address, method and header values are judged later, just before sending, and failures there
 * shrink to two error codes. Nothing goes on the network until all those checks have passed. Any
 * HTTP status that fits 16 bits, 404 or 500 included, is returned as an answer and not as an
 * error.
 */
#include "commands/api_request.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/base64.h"
#include "core/text.h"
#include "shell/desktop_config.h"
#include "url/url.h"

namespace quorvane::commands {
namespace {

// Entries must be upper case: the request's method is upper-cased before it is looked up here.
constexpr std::array<std::string_view, 5> kMethods = {"GET", "POST", "PUT", "PATCH", "DELETE"};
// Entries must be lower case, as the lookup lowers the incoming name first; that makes the match
// case-insensitive.
constexpr std::array<std::string_view, 6> kForwardedHeaders = {
    "accept",       "content-type",  "x-ov-visitor",
    "x-ov-session", "authorization", "x-quorvane-request"};

bool is_forwarded_header(std::string_view name) {
  const std::string lower = to_ascii_lower(name);
  return std::ranges::find(kForwardedHeaders, lower) != kForwardedHeaders.end();
}

// A header value HTTP can carry: no control character but tab.
bool is_carriable_header_value(std::string_view value) {
  return std::ranges::none_of(value, [](char c) {
    // Where char is signed, a byte above 0x7F would be negative and count as below 0x20; the cast
    // keeps non-ASCII values acceptable.
    const auto b = static_cast<unsigned char>(c);
    return (b < 0x20 && b != '\t') || b == 0x7f;
  });
}

// An answer header value as text: tab and printable ASCII only, trimmed; anything else is none.
std::optional<std::string_view> plain_text_header(const http::Response& response,
                                                  std::string_view name) {
  const auto value = response.header(name);
  if (!value) return std::nullopt;
  const bool plain = std::ranges::all_of(*value, [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b == '\t' || (b >= 0x20 && b <= 0x7e);
  });
  if (!plain) return std::nullopt;
  return trim_unicode_whitespace(*value);
}

// `what` is put at the start of the message as given, so callers supply the backquotes themselves.
std::expected<std::string, std::string> read_text(const Json& value, std::string_view what) {
  if (!value.is_string()) {
    return std::unexpected(std::string(what) + " must be a string, found " +
                           std::string(value.type_name()));
  }
  return value.get<std::string>();
}

// Keeps order and repeated names. One malformed member rejects the whole list, and an empty array
// is fine.
std::expected<std::vector<std::pair<std::string, std::string>>, std::string> read_headers(
    const Json& value) {
  if (!value.is_array()) {
    return std::unexpected("`headers` must be an array of [name, value] pairs, found " +
                           std::string(value.type_name()));
  }
  std::vector<std::pair<std::string, std::string>> headers;
  headers.reserve(value.size());
  for (const auto& pair : value) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
      return std::unexpected(
          std::string("each member of `headers` must be a [name, value] pair of two strings"));
    }
    headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
  }
  return headers;
}

// Two levels of result: the outer one fails on a wrong type, the inner one is nullopt for JSON
// null. An empty string is still a body, distinct from none.
std::expected<std::optional<std::string>, std::string> read_body(const Json& value) {
  if (value.is_null()) return std::optional<std::string>();
  if (!value.is_string()) {
    return std::unexpected("`body` must be a string or null, found " +
                           std::string(value.type_name()));
  }
  return std::optional<std::string>(value.get<std::string>());
}

// Builds the request from its four parts and reports only the first failure, in the order method,
// URL, headers, body. A null `body` pointer means the member was absent, which ends the same as a
// JSON null: no body.
std::expected<ApiRequest, std::string> assemble(const Json& method, const Json& url,
                                                const Json& headers, const Json* body) {
  ApiRequest request;
  auto m = read_text(method, "`method`");
  if (!m) return std::unexpected(m.error());
  auto u = read_text(url, "`url`");
  if (!u) return std::unexpected(u.error());
  auto h = read_headers(headers);
  if (!h) return std::unexpected(h.error());
  request.method = std::move(*m);
  request.url = std::move(*u);
  request.headers = std::move(*h);
  if (body != nullptr) {
    auto b = read_body(*body);
    if (!b) return std::unexpected(b.error());
    request.body = std::move(*b);
  }
  return request;
}

}  // namespace

std::string_view api_request_error_text(ApiRequestError error) {
  switch (error) {
    case ApiRequestError::OutsideApiBase:
      return shell::kApiAddressNotConfiguredMessage;
    case ApiRequestError::NotSent:
      break;
  }
  // Shared by NotSent and by any value outside the enumeration, so the function returns a text on
  // every path.
  return kRequestNotSent;
}

http::ClientSettings api_client_settings(std::stop_token stop) {
  http::ClientSettings settings;
  settings.stop = std::move(stop);
  settings.overall_timeout = kApiRequestTimeout;
  settings.connect_timeout = kApiConnectTimeout;
  settings.max_body_bytes = kMaxApiBodyBytes;
  settings.reuse_connections = false;
  return settings;
}

std::expected<ApiRequest, std::string> read_api_request(const Json& value) {
  if (value.is_object()) {
    // Presence is settled before the subscripts below rely on it. An empty object is reported as
    // missing `method`, the first in the list.
    for (const char* key : {"method", "url", "headers"}) {
      if (!value.contains(key)) return std::unexpected("missing field `" + std::string(key) + "`");
    }
    const auto body = value.find("body");
    return assemble(value["method"], value["url"], value["headers"],
                    body == value.end() ? nullptr : &*body);
  }
  if (value.is_array()) {
    // Unlike the object form, the array form cannot leave out the body: its fourth element must be
    // there, null when there is none.
    if (value.size() != 4) {
      return std::unexpected("expected an array of 4 elements, found " +
                             std::to_string(value.size()));
    }
    return assemble(value[0], value[1], value[2], &value[3]);
  }
  return std::unexpected("expected an object or an array of 4 elements, found " +
                         std::string(value.type_name()));
}

std::optional<std::string> url_under_api_base(std::string_view api_base, std::string_view url) {
  const auto base = url::parse(api_base);
  auto target = url::parse(url);
  // An opaque path, as in "mailto:a@b", has no segments to compare, so neither side may have one.
  if (!base || !target || base->opaque_path || target->opaque_path) return std::nullopt;
  // User name and password must match too, so a URL carrying credentials the base lacks is
  // refused.
  if (target->scheme != base->scheme || target->host != base->host || target->port != base->port ||
      target->username != base->username || target->password != base->password) {
    return std::nullopt;
  }
  const std::string base_path = base->pathname();
  const std::string path = target->pathname();
  // With base path "/v1", "/v1" and "/v1/a?x=1" pass, while "/v1?x=1" and "/v1#a" are refused: the
  // bare base is accepted only without query or fragment. The slash added to the prefix keeps
  // "/v10" out; a base path already ending in one is used as it is.
  const bool is_base_itself = path == base_path && !target->query && !target->fragment;
  const bool is_under_base =
      path.starts_with(base_path.ends_with('/') ? base_path : base_path + "/");
  if (!is_base_itself && !is_under_base) return std::nullopt;
  target->fragment.reset();
  return target->href();
}

std::optional<std::string> workspace_id_from_header(std::string_view value) {
  // 32 digits and 4 hyphens make 36 characters, with the hyphens at indexes 8, 13, 18 and 23.
  if (value.size() != 36) return std::nullopt;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen_place ? value[i] != '-' : !is_ascii_hex_digit(value[i])) return std::nullopt;
  }
  return to_ascii_lower(value);
}

// Takes the request by value because its parts are changed and moved into the outgoing one. The
// address is checked first, so a request with both a foreign address and an unlisted method
// reports OutsideApiBase.
std::expected<ApiResponse, ApiRequestError> perform_api_request(
    std::string api_base, ApiRequest request, const http::ClientSettings& settings) {
  auto target = url_under_api_base(api_base, request.url);
  if (!target) return std::unexpected(ApiRequestError::OutsideApiBase);
  // Lets "get" or "Post" through as GET and POST.
  std::ranges::transform(request.method, request.method.begin(), ascii_upper);
  if (std::ranges::find(kMethods, request.method) == kMethods.end()) {
    return std::unexpected(ApiRequestError::NotSent);
  }
  // The client takes the URL as a C string: text after a NUL would silently go missing.
  if (target->find('\0') != std::string::npos) {
    return std::unexpected(ApiRequestError::NotSent);
  }

  http::Request outgoing;
  outgoing.method = std::move(request.method);
  outgoing.url = std::move(*target);
  // A header that is not on the list is dropped silently and its value never looked at; a listed
  // one with a value HTTP cannot carry fails the whole call. Order, repeats and the spelling of
  // the name are kept.
  for (auto& [name, value] : request.headers) {
    if (!is_forwarded_header(name)) continue;
    if (!is_carriable_header_value(value)) return std::unexpected(ApiRequestError::NotSent);
    outgoing.headers.push_back(http::Header{std::move(name), std::move(value)});
  }
  outgoing.body = std::move(request.body);

  // A client of its own: no connection, TLS session or cookie is shared with any other call.
  http::ClientSettings own = settings;
  own.reuse_connections = false;
  auto answer = http::Client(own).send(outgoing);
  if (!answer) return std::unexpected(ApiRequestError::NotSent);
  // The range check must come before the cast to 16 bits, which would otherwise turn 65736 into
  // 200.
  if (answer->status < 0 || answer->status > 0xffff) {
    return std::unexpected(ApiRequestError::NotSent);
  }

  ApiResponse response;
  response.status = static_cast<std::uint16_t>(answer->status);
  if (const auto type = plain_text_header(*answer, "content-type")) {
    response.content_type = std::string(*type);
  }
  // A missing or malformed workspace header leaves the id empty without failing the call.
  if (const auto workspace = plain_text_header(*answer, "x-quorvane-workspace")) {
    response.workspace_id = workspace_id_from_header(*workspace);
  }
  // Base64 lets arbitrary bytes travel in a JSON string, which can hold only text.
  response.body_base64 = base64::encode(answer->body);
  return response;
}

// By value so that the body text can be moved and not copied: 32 MiB of body becomes 44,739,244
// Base64 characters.
Json to_json(ApiResponse response) {
  Json answer = Json::object();
  answer["status"] = response.status;
  answer["contentType"] = std::move(response.content_type);
  answer["bodyBase64"] = std::move(response.body_base64);
  answer["workspaceId"] =
      response.workspace_id ? Json(std::move(*response.workspace_id)) : Json(nullptr);
  return answer;
}

}  // namespace quorvane::commands
