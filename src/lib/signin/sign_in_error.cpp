#include "signin/sign_in_error.h"

#include <array>

namespace quorvane::signin {
namespace {

// Nine sentences, each stored once; several kinds share one so that the user is not told
// causes apart that they cannot act on differently.
constexpr std::string_view not_configured = "Sign-in is not configured.";
constexpr std::string_view timed_out = "Sign-in timed out.";
constexpr std::string_view not_completed = kSignInNotCompleted;
constexpr std::string_view cancelled = "Sign-in was cancelled.";
constexpr std::string_view not_refreshed = kSavedSignInNotRefreshed;
constexpr std::string_view sign_in_again = "Sign in again to continue.";
constexpr std::string_view not_revoked =
    "This computer is signed out. The sign-in grant could not be revoked.";
constexpr std::string_view store_failed =
    "Quorvane could not access the saved sign-in on this Windows desktop.";
constexpr std::string_view browser_unavailable = "The browser could not be opened.";

constexpr std::array<const std::string_view*, 15> messages = {
    &not_configured,       // NotConfigured
    &timed_out,            // TimedOut
    &not_completed,        // StateMismatch
    &cancelled,            // Cancelled
    &not_completed,        // CodeExchangeFailed
    &not_refreshed,        // RefreshFailed
    &sign_in_again,        // SignInRequired
    &not_revoked,          // RevocationFailed
    &store_failed,         // CredentialStoreFailed
    &not_refreshed,        // NetworkFailed
    &not_completed,        // InvalidTokenResponse
    &not_completed,        // ListenerFailed
    &browser_unavailable,  // BrowserUnavailable
    &not_completed,        // InvalidCallback
    &not_completed,        // RandomUnavailable
};

}  // namespace

std::string_view auth_error_message(SignInError error) {
  const auto index = static_cast<std::size_t>(error);
  // Every value of the type has a row; a value forged from outside the range gets the most
  // general sentence rather than reading past the table.
  return index < messages.size() ? *messages[index] : not_completed;
}

}  // namespace quorvane::signin
