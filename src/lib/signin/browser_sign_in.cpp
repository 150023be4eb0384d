/*
 * Carries one browser sign-in from an open loopback port to saved credentials. The port comes
 * first because the redirect address inside the authorize URL contains it. The verifier and state
 * are drawn next, a listener thread waits while the browser is open, and the code it brings back
 * is exchanged for tokens. The credential store and the token cache are touched only at the end,
 * under the refresh and credential-store locks.
 */
#include "signin/browser_sign_in.h"

#include <string>
#include <utility>

#include "quorvane/oauth/loopback_socket.h"
#include "signin/pkce.h"
#include "signin/stored_credentials.h"
#include "signin/token_cache.h"
#include "signin/token_endpoint.h"

namespace quorvane::signin {

SignInError to_sign_in_error(oauth::CallbackError error) {
  switch (error) {
    case oauth::CallbackError::TimedOut:
      return SignInError::TimedOut;
    case oauth::CallbackError::ListenerFailed:
      return SignInError::ListenerFailed;
    case oauth::CallbackError::Cancelled:
      return SignInError::Cancelled;
    case oauth::CallbackError::StateMismatch:
      return SignInError::StateMismatch;
    case oauth::CallbackError::InvalidCallback:
      return SignInError::InvalidCallback;
  }
  // Reached only by a value that no case names; without it, such a value would run off the end of
  // the function.
  return SignInError::ListenerFailed;
}

std::expected<void, SignInError> run_browser_sign_in(shell::AppState& state,
                                                     const shell::OAuthConfig& config,
                                                     const BrowserSignInOptions& options) {
  // The listening socket is closed by its owner on every early way out.
  auto listener = oauth::open_loopback_listener();
  if (!listener) return std::unexpected(to_sign_in_error(listener.error()));
  const std::uint16_t port = listener->port;
  const std::string redirect_uri = loopback_redirect_uri(port);

  const auto code_verifier = random_token();
  if (!code_verifier) return std::unexpected(code_verifier.error());
  const std::string challenge = code_challenge(*code_verifier);
  const auto expected_state = random_token();
  if (!expected_state) return std::unexpected(expected_state.error());
  const auto url = authorize_url(config, redirect_uri, *expected_state, challenge);
  if (!url) return std::unexpected(url.error());

  // The thread takes over the socket and the expected state before the browser opens, so even an
  // immediate redirect finds the listener prepared.
  oauth::ListenerThread listener_thread(std::move(listener->socket), *expected_state,
                                        options.listener, options.cancel);
  const bool opened = state.browser_launcher != nullptr && state.browser_launcher->open(*url);
  if (!opened) {
    // Without a browser nobody will come back: end the wait now rather than at its limit.
    oauth::send_release_request(port);
    (void)listener_thread.join();
    // Whatever the listener reported is dropped, so the caller hears about the browser and not
    // about the wait that was cut short.
    return std::unexpected(SignInError::BrowserUnavailable);
  }
  const oauth::CallbackOutcome code = listener_thread.join();
  if (!code) return std::unexpected(to_sign_in_error(code.error()));

  // Read before the exchange, so a failing clock ends the sign-in before the code is spent.
  const auto now = unix_now();
  if (!now) return std::unexpected(now.error());
  if (state.http_agent == nullptr) return std::unexpected(SignInError::NetworkFailed);
  const auto issued =
      exchange_code(*state.http_agent, config, redirect_uri, *code, *code_verifier, *now);
  if (!issued) return std::unexpected(issued.error());

  // Released in reverse: the credential store first, then the refresh lock.
  const auto refresh_guard = lock_token_refresh(state.token_cache);
  // Sign-out takes these two locks in the same order; reversing it here could deadlock the two.
  const auto store_guard = lock_credential_store(state);
  // Checked before anything is written: an answer with no refresh token must not replace a saved
  // sign-in that has one.
  if (!issued->refresh_token) return std::unexpected(SignInError::InvalidTokenResponse);
  const StoredCredentials credentials{issued->access_token, *issued->refresh_token,
                                      issued->expires_at_unix};
  if (auto saved = save_stored_credentials(state.credential_store, credentials); !saved) {
    return std::unexpected(saved.error());
  }
  cache_access_token(state.token_cache, issued->access_token, issued->expires_at_unix);
  return {};
}

}  // namespace quorvane::signin
