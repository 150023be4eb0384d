#include "signin/sign_in_commands.h"

#include <iostream>
#include <mutex>
#include <optional>
#include <string>

#include "signin/automatic_sign_in.h"
#include "signin/stored_credentials.h"
#include "signin/token_cache.h"
#include "signin/token_endpoint.h"

namespace quorvane::signin {
namespace {

enum class RevocationOutcome { Revoked, Unavailable, Absent };

std::string_view revocation_text(RevocationOutcome outcome) {
  switch (outcome) {
    case RevocationOutcome::Revoked:
      return "revoked";
    case RevocationOutcome::Unavailable:
      return "unavailable";
    case RevocationOutcome::Absent:
      return "absent";
  }
  return "unavailable";
}

std::unexpected<std::string> error_text(std::string_view sentence) {
  return std::unexpected(std::string(sentence));
}
std::unexpected<std::string> error_text(SignInError error) {
  return error_text(auth_error_message(error));
}

// Tried once, never waited for: a second sign-in command is refused, not queued.
std::expected<std::unique_lock<std::mutex>, std::string> try_begin_sign_in(shell::AppState& state) {
  std::unique_lock lock(state.sign_in_lock, std::try_to_lock);
  if (!lock.owns_lock()) return error_text(kSignInAlreadyInProgress);
  return lock;
}

Json serialize_sign_in_response(std::string_view outcome, std::optional<std::string_view> message) {
  Json answer = Json::object();
  answer["outcome"] = outcome;
  answer["message"] = message ? Json(*message) : Json(nullptr);
  return answer;
}

// Takes the saved sign-in out of the credential store: the refresh token to revoke, or nullopt
// when nothing was saved. Callers hold the refresh and credential-store locks.
std::expected<std::optional<std::string>, SignInError> take_saved_sign_in(shell::AppState& state) {
  const auto saved = load_stored_credentials(state.credential_store);
  if (!saved) return std::unexpected(saved.error());
  if (auto deleted = delete_stored_credentials(state.credential_store); !deleted) {
    return std::unexpected(deleted.error());
  }
  if (!saved->has_value()) return std::nullopt;
  return (*saved)->refresh_token;
}

// Asks the identity provider to revoke a refresh token that is no longer saved. Without sign-in
// configured nothing can be revoked.
RevocationOutcome revoke_taken_sign_in(const shell::AppState& state,
                                       const std::optional<std::string>& refresh_token) {
  if (!refresh_token) return RevocationOutcome::Absent;
  const std::shared_ptr<const shell::OAuthConfig> config = state.oauth_config;
  const bool revoked = config != nullptr && state.http_agent != nullptr &&
                       revoke_refresh_token(*state.http_agent, *config, *refresh_token).has_value();
  return revoked ? RevocationOutcome::Revoked : RevocationOutcome::Unavailable;
}

commands::CommandAnswer browser_sign_in_command(shell::AppState& state,
                                                const SignInCommandOptions& options) {
  auto sign_in_guard = try_begin_sign_in(state);
  if (!sign_in_guard) return std::unexpected(sign_in_guard.error());
  const std::shared_ptr<const shell::OAuthConfig> config = state.oauth_config;
  if (config == nullptr) return error_text(SignInError::NotConfigured);
  if (auto done = run_browser_sign_in(state, *config, options.browser); !done) {
    return error_text(done.error());
  }
  state.signed_in.exchange(true);
  return Json(nullptr);
}

}  // namespace

commands::CommandAnswer sign_in(shell::AppState& state, const SignInCommandOptions& options) {
  auto sign_in_guard = try_begin_sign_in(state);
  if (!sign_in_guard) return std::unexpected(sign_in_guard.error());
  const std::shared_ptr<const shell::OAuthConfig> config = state.oauth_config;
  if (config == nullptr) return error_text(SignInError::NotConfigured);

  if (state.http_agent != nullptr) {
    const auto token =
        valid_access_token(state.token_cache, *state.http_agent, *config, state.credential_store);
    if (token && token->has_value()) {
      state.signed_in.exchange(true);
      return serialize_sign_in_response("restored", std::nullopt);
    }
    if (!token && token.error() == SignInError::CredentialStoreFailed) {
      return serialize_sign_in_response("credential_access_denied",
                                        auth_error_message(SignInError::CredentialStoreFailed));
    }
  }

  if (auto done = run_browser_sign_in(state, *config, options.browser); !done) {
    return error_text(done.error());
  }
  state.signed_in.exchange(true);
  return serialize_sign_in_response("browser", std::nullopt);
}

commands::CommandAnswer sign_in_browser(shell::AppState& state,
                                        const SignInCommandOptions& options) {
  return browser_sign_in_command(state, options);
}

commands::CommandAnswer switch_organization(shell::AppState& state,
                                            const SignInCommandOptions& options) {
  return browser_sign_in_command(state, options);
}

commands::CommandAnswer sign_out(shell::AppState& state, const SignInCommandOptions& options) {
  auto sign_in_guard = try_begin_sign_in(state);
  if (!sign_in_guard) return std::unexpected(sign_in_guard.error());

  // Everything this computer keeps of the sign-in goes under the refresh and credential-store
  // locks (taken in this order, released in reverse). The revocation request comes after them:
  // the refresh lock is also what the one-time restore of desktop_config waits for, and the
  // provider may take its whole time limit to answer. The sign-in lock stays held throughout, so
  // no sign-in saves a new grant before this one is settled.
  std::optional<std::string> refresh_token;
  {
    const auto refresh_guard = lock_token_refresh(state.token_cache);
    const auto store_guard = lock_credential_store(state);
    auto taken = take_saved_sign_in(state);
    if (!taken) return error_text(taken.error());
    refresh_token = std::move(*taken);

    clear_cached_access_token(state.token_cache);
    if (auto written = reset_for_sign_out(state); !written) {
      std::ostream& out = options.standard_error != nullptr ? *options.standard_error : std::cerr;
      out << "Quorvane desktop automatic sign-in: " << written.error() << '\n' << std::flush;
    }
  }

  Json answer = Json::object();
  answer["revocation"] = revocation_text(revoke_taken_sign_in(state, refresh_token));
  return answer;
}

}  // namespace quorvane::signin
