/*
 * Moves the saved sign-in between its JSON text and one credential-store entry. Load, save and
 * delete each open the entry through credential_entry, which holds the check for a null store, and
 * turn a store failure into CredentialStoreFailed, so a caller cannot tell a failed read from a
 * failed write. The load, save and delete operations do not lock; a caller that needs exclusion
 * takes the guard of lock_credential_store first and keeps it until the operation is done.
 */
#include "signin/stored_credentials.h"

namespace quorvane::signin {
namespace {

// Load ignores this result, while delete passes it on.
std::expected<void, SignInError> erase_entry(const CredentialEntry& entry) {
  if (!entry.erase()) return std::unexpected(SignInError::CredentialStoreFailed);
  return {};
}

}  // namespace

std::expected<std::optional<std::string>, StoreFailure> CredentialEntry::read() const {
  return store_->read(credential_service, credential_user);
}

std::expected<void, StoreFailure> CredentialEntry::write(std::string_view secret) const {
  return store_->write(credential_service, credential_user, secret);
}

std::expected<void, StoreFailure> CredentialEntry::erase() const {
  return store_->erase(credential_service, credential_user);
}

std::expected<CredentialEntry, SignInError> credential_entry(
    const std::shared_ptr<CredentialStore>& store) {
  if (!store) return std::unexpected(SignInError::CredentialStoreFailed);
  return CredentialEntry(store);
}

std::expected<std::optional<StoredCredentials>, SignInError> load_stored_credentials(
    const std::shared_ptr<CredentialStore>& store) {
  auto entry = credential_entry(store);
  if (!entry) return std::unexpected(entry.error());
  auto secret = entry->read();
  if (!secret) return std::unexpected(SignInError::CredentialStoreFailed);
  // No entry is a normal outcome, so it comes back as a success holding nullopt.
  if (!*secret) return std::optional<StoredCredentials>();
  if (auto credentials = read_stored_credentials_json(**secret)) return credentials;
  // A damaged entry must never block a sign-in; the next one writes a fresh entry.
  (void)erase_entry(*entry);
  // A failed erase is ignored too, so damaged text reads as nothing saved whether or not it could
  // be removed.
  return std::optional<StoredCredentials>();
}

std::expected<void, SignInError> save_stored_credentials(
    const std::shared_ptr<CredentialStore>& store, const StoredCredentials& credentials) {
  const std::string text = write_stored_credentials_json(credentials);
  auto entry = credential_entry(store);
  if (!entry) return std::unexpected(entry.error());
  if (!entry->write(text)) return std::unexpected(SignInError::CredentialStoreFailed);
  return {};
}

std::expected<void, SignInError> delete_stored_credentials(
    const std::shared_ptr<CredentialStore>& store) {
  auto entry = credential_entry(store);
  if (!entry) return std::unexpected(entry.error());
  return erase_entry(*entry);
}

// The mutex stays locked for as long as the caller keeps the returned guard; dropping the guard
// unlocks it at once.
std::unique_lock<std::mutex> lock_credential_store(shell::AppState& state) {
  return std::unique_lock(state.credential_store_lock);
}

}  // namespace quorvane::signin
