#pragma once
// The shell's whole conversation with the identity provider's token endpoints: the form POST,
// the code exchange, the refresh-token grant, the revocation, and the reading of their answers.
// Nothing here locks or stores anything.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/client.h"
#include "shell/app_state.h"
#include "signin/sign_in_error.h"
#include "signin/token_answer.h"

namespace quorvane::signin {

struct FormAnswer {
  std::uint16_t status = 0;
  std::string body;  // valid UTF-8 (invalid sequences replaced by U+FFFD)
};

using FormFields = std::vector<std::pair<std::string, std::string>>;

// Answer bodies longer than this are unreadable.
inline constexpr std::size_t max_token_answer_bytes = 10u * 1024 * 1024;

// issuer + "/oauth/token" and issuer + "/oauth/token/revoke".
[[nodiscard]] std::string token_endpoint_url(const shell::OAuthConfig& config);
[[nodiscard]] std::string revocation_endpoint_url(const shell::OAuthConfig& config);

// application/x-www-form-urlencoded body of the pairs, in the given order.
[[nodiscard]] std::string encode_form(const FormFields& fields);

// One POST of a form body. Transport failures, and error statuses (400 and up) whose body cannot
// be read, are NetworkFailed; any other answer is (status, body), with an unreadable body of a
// status below 400 taken as empty.
[[nodiscard]] std::expected<FormAnswer, SignInError> post_form(const http::Client& client,
                                                               const std::string& url,
                                                               std::string body);

// Authorization code exchange. A refresh token is required in the answer.
[[nodiscard]] std::expected<IssuedTokens, SignInError> exchange_code(
    const http::Client& client, const shell::OAuthConfig& config, std::string_view redirect_uri,
    std::string_view code, std::string_view code_verifier, std::uint64_t now);

// Refresh-token grant. An answer without a refresh token leaves `refresh_token` in force.
[[nodiscard]] std::expected<IssuedTokens, SignInError> refresh_token_grant(
    const http::Client& client, const shell::OAuthConfig& config, std::string_view refresh_token,
    std::uint64_t now);

// Revocation of a refresh token: any 2xx is success, any other status RevocationFailed.
[[nodiscard]] std::expected<void, SignInError> revoke_refresh_token(
    const http::Client& client, const shell::OAuthConfig& config, std::string_view refresh_token);

// Reads and checks a 200 answer; every failure is InvalidTokenResponse.
[[nodiscard]] std::expected<IssuedTokens, SignInError> parse_token_response(
    std::string_view body, std::uint64_t now, bool refresh_token_required,
    std::optional<std::string_view> fallback_refresh_token);

// Whole seconds since 1970 from the wall clock; a clock before 1970 is InvalidTokenResponse.
[[nodiscard]] std::expected<std::uint64_t, SignInError> unix_now();

}  // namespace quorvane::signin
