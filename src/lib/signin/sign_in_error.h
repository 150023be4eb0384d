#pragma once
// The kind of every sign-in, refresh, revocation and credential-store failure. The kind carries
// no detail on purpose: causes are dropped where the kind is chosen and never shown or logged.
#include <cstdint>
#include <string_view>

namespace quorvane::signin {

enum class SignInError : std::uint8_t {
  NotConfigured = 0,
  TimedOut = 1,
  StateMismatch = 2,
  Cancelled = 3,
  CodeExchangeFailed = 4,
  RefreshFailed = 5,
  SignInRequired = 6,
  RevocationFailed = 7,
  CredentialStoreFailed = 8,
  NetworkFailed = 9,
  InvalidTokenResponse = 10,
  ListenerFailed = 11,
  BrowserUnavailable = 12,
  InvalidCallback = 13,
  RandomUnavailable = 14,
};

// Two sentences that commands also give for failures of their own, besides the kinds that share
// them.
inline constexpr std::string_view kSignInNotCompleted = "Sign-in could not be completed.";
inline constexpr std::string_view kSavedSignInNotRefreshed =
    "The saved sign-in could not be refreshed.";

// The fixed user sentence of a kind; the only place a kind becomes text. The view refers to
// static storage.
[[nodiscard]] std::string_view auth_error_message(SignInError error);

}  // namespace quorvane::signin
