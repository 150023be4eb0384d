/*
 * Talks to the identity provider's token and revocation endpoints: each operation encodes a form,
 * sends it with post_form and judges the answer by its status. Code exchange and refresh share
 * read_grant_answer, which reads a 200 body as tokens and any other as a refusal; they differ in
 * whether a refresh token is required, in the fallback token and in the kind given to an
 * unrecognised refusal. Revocation looks at the status alone. No state is kept between calls, and
 * the grants rely on the caller for the current time.
 */
#include "signin/token_endpoint.h"

#include <algorithm>
#include <chrono>

#include "core/text.h"
#include "url/url.h"

namespace quorvane::signin {
namespace {

// The path is appended as it is, so the issuer must not end in a slash, or the URL would have two
// in a row.
std::string form_url_token_request(const std::string& issuer) { return issuer + "/oauth/token"; }

std::expected<IssuedTokens, SignInError> read_grant_answer(
    std::expected<FormAnswer, SignInError> answer, std::uint64_t now, bool refresh_token_required,
    std::optional<std::string_view> fallback_refresh_token, SignInError refusal) {
  // A transport failure keeps its own kind, which lets a caller tell it from a refusal by the
  // provider.
  if (!answer) return std::unexpected(answer.error());
  // Only 200 counts as a grant. Even a 204 is read as a refusal, and its empty body then yields
  // `refusal`.
  if (answer->status != 200) return std::unexpected(parse_token_error(answer->body, refusal));
  return parse_token_response(answer->body, now, refresh_token_required, fallback_refresh_token);
}

}  // namespace

std::string token_endpoint_url(const shell::OAuthConfig& config) {
  return form_url_token_request(config.issuer);
}

std::string revocation_endpoint_url(const shell::OAuthConfig& config) {
  return config.issuer + "/oauth/token/revoke";
}

std::string encode_form(const FormFields& fields) { return url::form_urlencode(fields); }

std::expected<FormAnswer, SignInError> post_form(const http::Client& client, const std::string& url,
                                                 std::string body) {
  http::Request request;
  request.method = "POST";
  request.url = url;
  request.headers = {{"content-type", "application/x-www-form-urlencoded"},
                     {"accept", "application/json"}};
  request.body = std::move(body);
  // Error statuses must arrive here as responses, because their bodies carry the code that
  // parse_token_error reads.
  auto response = client.send_keeping_status(request);
  if (!response) return std::unexpected(SignInError::NetworkFailed);
  FormAnswer answer;
  answer.status = static_cast<std::uint16_t>(response->status);
  // A body that cannot be read (over the limit, broken off, badly encoded): an error answer then
  // tells nothing usable, and any other answer is judged on its status with an empty body.
  if (response->body_unreadable || response->body.size() > max_token_answer_bytes) {
    if (response->status >= 400) return std::unexpected(SignInError::NetworkFailed);
    // With the empty body a 200 grant answer fails later as InvalidTokenResponse, while a
    // revocation, which ignores the body, still succeeds on any 2xx.
    return answer;
  }
  answer.body = to_well_formed_utf8(response->body);
  return answer;
}

std::expected<IssuedTokens, SignInError> exchange_code(
    const http::Client& client, const shell::OAuthConfig& config, std::string_view redirect_uri,
    std::string_view code, std::string_view code_verifier, std::uint64_t now) {
  // The redirect URI must equal the one in the authorization request, and the verifier must match
  // the challenge sent there, or the provider refuses the code.
  const std::string body = encode_form({{"grant_type", "authorization_code"},
                                        {"code", std::string(code)},
                                        {"redirect_uri", std::string(redirect_uri)},
                                        {"client_id", config.client_id},
                                        {"code_verifier", std::string(code_verifier)}});
  // There is no earlier refresh token to fall back on, so an answer without one is refused; the
  // sign-in could not be renewed later.
  return read_grant_answer(post_form(client, token_endpoint_url(config), body), now, true,
                           std::nullopt, SignInError::CodeExchangeFailed);
}

std::expected<IssuedTokens, SignInError> refresh_token_grant(const http::Client& client,
                                                             const shell::OAuthConfig& config,
                                                             std::string_view refresh_token,
                                                             std::uint64_t now) {
  const std::string body = encode_form({{"grant_type", "refresh_token"},
                                        {"refresh_token", std::string(refresh_token)},
                                        {"client_id", config.client_id}});
  // The old refresh token goes along as the fallback, so none is required in the answer. `now` was
  // read before the request was sent, so the expiry comes out slightly early rather than late.
  return read_grant_answer(post_form(client, token_endpoint_url(config), body), now, false,
                           refresh_token, SignInError::RefreshFailed);
}

std::expected<void, SignInError> revoke_refresh_token(const http::Client& client,
                                                      const shell::OAuthConfig& config,
                                                      std::string_view refresh_token) {
  const std::string body = encode_form({{"token", std::string(refresh_token)},
                                        {"token_type_hint", "refresh_token"},
                                        {"client_id", config.client_id}});
  auto answer = post_form(client, revocation_endpoint_url(config), body);
  if (!answer) return std::unexpected(answer.error());
  // Under RFC 7009 a provider also answers 200 for a token it does not know, so revoking the same
  // token twice is no failure.
  if (answer->status < 200 || answer->status > 299) {
    return std::unexpected(SignInError::RevocationFailed);
  }
  return {};
}

// Gives every failed check the same kind, as read_token_answer itself reports no reason.
std::expected<IssuedTokens, SignInError> parse_token_response(
    std::string_view body, std::uint64_t now, bool refresh_token_required,
    std::optional<std::string_view> fallback_refresh_token) {
  auto tokens = read_token_answer(body, now, refresh_token_required, fallback_refresh_token);
  if (!tokens) return std::unexpected(SignInError::InvalidTokenResponse);
  return std::move(*tokens);
}

std::expected<std::uint64_t, SignInError> unix_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  // This must come before the cast: a negative count would become a huge unsigned time, at which
  // saved tokens would look expired.
  if (since_epoch.count() < 0) return std::unexpected(SignInError::InvalidTokenResponse);
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

}  // namespace quorvane::signin
