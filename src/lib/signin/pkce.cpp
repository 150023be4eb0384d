/*
 * Makes the one-time values of a browser sign-in and the URL that carries them. The verifier from
 * random_token stays in the process until the code exchange, and the URL shows only its digest
 * from code_challenge. A second random_token value becomes the state that the redirect is matched
 * against.
 */
#include "signin/pkce.h"

#include <openssl/sha.h>

#include <array>
#include <cstddef>

#include "core/base64.h"
#include "core/random.h"
#include "url/url.h"

namespace quorvane::signin {

std::expected<std::string, SignInError> random_token() {
  std::array<std::byte, 32> bytes{};
  if (!fill_random(bytes)) return std::unexpected(SignInError::RandomUnavailable);
  // Ten groups of three bytes give 40 characters and the last two bytes give 3, which makes 43
  // without padding, the shortest verifier PKCE allows.
  return base64::encode_url_unpadded(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string code_challenge(std::string_view code_verifier) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  // The digest covers the verifier's text as sent, not the 32 bytes it encodes.
  SHA256(reinterpret_cast<const unsigned char*>(code_verifier.data()), code_verifier.size(),
         digest.data());
  return base64::encode_url_unpadded(
      std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

std::string loopback_redirect_uri(std::uint16_t port) {
  return "http://127.0.0.1:" + std::to_string(port) + "/callback";
}

std::expected<std::string, SignInError> authorize_url(const shell::OAuthConfig& config,
                                                      std::string_view redirect_uri,
                                                      std::string_view state,
                                                      std::string_view code_challenge) {
  auto url = url::parse(config.issuer + "/oauth/authorize");
  if (!url) return std::unexpected(SignInError::NotConfigured);
  url->query = url::form_urlencode({
      {"response_type", "code"},
      {"client_id", config.client_id},
      {"redirect_uri", std::string(redirect_uri)},
      {"scope", std::string(kSignInScope)},
      {"state", std::string(state)},
      {"code_challenge", std::string(code_challenge)},
      {"code_challenge_method", "S256"},
  });
  return url->href();
}

}  // namespace quorvane::signin
