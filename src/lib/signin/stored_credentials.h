#pragma once
// The saved sign-in: one compact JSON text in one credential-store entry (service "Quorvane",
// user "desktop-oauth"). The operations take no lock; writers hold the refresh lock and, except
// for a refresh, `credential_store_lock`.
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "shell/app_state.h"
#include "signin/credential_store.h"
#include "signin/sign_in_error.h"
#include "signin/stored_credentials_json.h"

namespace quorvane::signin {

inline constexpr std::string_view credential_service = "Quorvane";
inline constexpr std::string_view credential_user = "desktop-oauth";

// The one entry of the saved sign-in, opened afresh for every operation.
class CredentialEntry {
 public:
  explicit CredentialEntry(std::shared_ptr<CredentialStore> store) : store_(std::move(store)) {}
  [[nodiscard]] std::expected<std::optional<std::string>, StoreFailure> read() const;
  [[nodiscard]] std::expected<void, StoreFailure> write(std::string_view secret) const;
  [[nodiscard]] std::expected<void, StoreFailure> erase() const;

 private:
  std::shared_ptr<CredentialStore> store_;
};

// CredentialStoreFailed when there is no store to open the entry in.
[[nodiscard]] std::expected<CredentialEntry, SignInError> credential_entry(
    const std::shared_ptr<CredentialStore>& store);

// The saved sign-in, nullopt when nothing usable is saved (unreadable text is deleted), or
// CredentialStoreFailed.
[[nodiscard]] std::expected<std::optional<StoredCredentials>, SignInError> load_stored_credentials(
    const std::shared_ptr<CredentialStore>& store);
[[nodiscard]] std::expected<void, SignInError> save_stored_credentials(
    const std::shared_ptr<CredentialStore>& store, const StoredCredentials& credentials);
// A missing entry counts as success.
[[nodiscard]] std::expected<void, SignInError> delete_stored_credentials(
    const std::shared_ptr<CredentialStore>& store);

// Waits for `credential_store_lock`; taken after the refresh lock, before any short lock.
[[nodiscard]] std::unique_lock<std::mutex> lock_credential_store(shell::AppState& state);

}  // namespace quorvane::signin
