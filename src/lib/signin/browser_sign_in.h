#pragma once
// Sign-in through the user's default browser: authorization code with PKCE, the redirect
// received by a loopback listener on 127.0.0.1. Runs on the calling thread (the sign-in command's
// own); only the wait for the redirect runs on a thread of its own, which is joined before this
// returns.
#include <expected>
#include <stop_token>

#include "quorvane/oauth/callback_outcome.h"
#include "quorvane/oauth/listener.h"
#include "shell/app_state.h"
#include "signin/sign_in_error.h"

namespace quorvane::signin {

struct BrowserSignInOptions {
  // Production runs with the defaults (180 s for the browser to come back).
  oauth::ListenerLimits listener = {};
  // Stopped when the application closes: the wait for the browser then ends as Cancelled.
  std::stop_token cancel = {};
};

// On success the new sign-in is saved in the credential store and its access token cached.
// A failure leaves the saved sign-in and the cache as they were.
[[nodiscard]] std::expected<void, SignInError> run_browser_sign_in(
    shell::AppState& state, const shell::OAuthConfig& config,
    const BrowserSignInOptions& options = {});

[[nodiscard]] SignInError to_sign_in_error(oauth::CallbackError error);

}  // namespace quorvane::signin
