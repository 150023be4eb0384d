#pragma once
// PKCE (RFC 7636, S256) values and the authorize request of one browser sign-in.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "shell/app_state.h"
#include "signin/sign_in_error.h"

namespace quorvane::signin {

inline constexpr std::string_view kSignInScope = "profile email offline_access user:org:read";

// 32 bytes from the operating system's random source as 43 URL-safe Base64 characters;
// RandomUnavailable when the source fails.
[[nodiscard]] std::expected<std::string, SignInError> random_token();

// URL-safe unpadded Base64 of the SHA-256 digest of the verifier.
[[nodiscard]] std::string code_challenge(std::string_view code_verifier);

// "http://127.0.0.1:<port>/callback".
[[nodiscard]] std::string loopback_redirect_uri(std::uint16_t port);

// The issuer's authorize endpoint with the authorization-code request in its query;
// NotConfigured when the issuer and path do not parse as a URL.
[[nodiscard]] std::expected<std::string, SignInError> authorize_url(
    const shell::OAuthConfig& config, std::string_view redirect_uri, std::string_view state,
    std::string_view code_challenge);

}  // namespace quorvane::signin
