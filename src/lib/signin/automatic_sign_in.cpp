#include "signin/automatic_sign_in.h"

#include <mutex>
#include <system_error>

#include "core/atomic_file.h"
#include "signin/sign_in_commands.h"
#include "signin/stored_credentials.h"
#include "signin/token_cache.h"
#include "signin/token_endpoint.h"

namespace quorvane::signin {
namespace {

std::unexpected<std::string> not_saved() {
  return std::unexpected(std::string(kAutomaticSignInNotSaved));
}

// The restore attempt itself, run without any lock of the restore state held.
bool attempt_restore(shell::AppState& state) {
  if (state.oauth_config == nullptr) {
    const auto saved = load_stored_credentials(state.credential_store);
    return saved.has_value() && saved->has_value();
  }
  if (state.http_agent == nullptr) return false;
  const auto token = valid_access_token(state.token_cache, *state.http_agent, *state.oauth_config,
                                        state.credential_store);
  if (token) return token->has_value();
  switch (token.error()) {
    case SignInError::SignInRequired:  // the saved sign-in has just been deleted
    case SignInError::CredentialStoreFailed:
      return false;
    default:
      // Offline, or refused for another reason: the saved sign-in stands, and access_token
      // tries again later.
      return true;
  }
}

}  // namespace

std::expected<void, std::string> write_automatic_sign_in(const std::filesystem::path& flag_file,
                                                         bool enabled) {
  const std::filesystem::path folder = flag_file.parent_path();
  if (folder.empty()) return not_saved();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return not_saved();
  if (!write_file_atomically(flag_file, enabled ? "enabled\n" : "disabled\n")) return not_saved();
  return {};
}

commands::CommandAnswer set_automatic_sign_in(shell::AppState& state, bool enabled) {
  // File and flag change together: a sign-out at the same moment comes wholly before or after.
  std::lock_guard setting(state.automatic_sign_in_lock);
  if (auto written = write_automatic_sign_in(state.automatic_sign_in_path, enabled); !written) {
    return std::unexpected(written.error());
  }
  state.automatic_sign_in.exchange(enabled);
  return Json(nullptr);
}

std::expected<void, std::string> reset_for_sign_out(shell::AppState& state) {
  std::lock_guard setting(state.automatic_sign_in_lock);
  {
    // One step for a restore running meanwhile: it finds automatic sign-in off and records
    // nothing.
    std::lock_guard restore_lock(state.restore_state_mutex);
    state.signed_in.exchange(false);
    state.automatic_sign_in.exchange(false);
    state.restore_state = {};
  }
  return write_automatic_sign_in(state.automatic_sign_in_path, false);
}

std::optional<bool> sign_in_restore_decided(shell::AppState& state) {
  if (state.signed_in.load()) return true;
  if (const auto now = unix_now(); now && cached_access_token(state.token_cache, *now)) {
    return true;
  }

  const bool automatic = state.automatic_sign_in.load();
  std::lock_guard lock(state.restore_state_mutex);
  if (!automatic) return false;
  if (state.restore_state.restore_attempted) return state.restore_state.restore_succeeded;
  state.restore_state.restore_attempted = true;
  return std::nullopt;
}

bool attempt_sign_in_restore(shell::AppState& state) {
  const bool restored = attempt_restore(state);

  std::lock_guard lock(state.restore_state_mutex);
  // Switched off while the attempt ran: the result is not recorded.
  if (!state.automatic_sign_in.load()) return false;
  state.restore_state.restore_attempted = true;
  state.restore_state.restore_succeeded = restored;
  if (restored) state.signed_in.exchange(true);
  return restored;
}

bool restore_sign_in_once(shell::AppState& state) {
  if (const auto decided = sign_in_restore_decided(state)) return *decided;
  return attempt_sign_in_restore(state);
}

}  // namespace quorvane::signin
