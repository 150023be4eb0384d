#include "signin/stored_credentials.h"

#include <charconv>

#include "core/strict_json.h"

namespace quorvane::signin {
namespace {

// RFC 8259's required escapes and nothing more; every other byte goes out as it is.
void append_json_string(std::string& out, std::string_view text) {
  constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(hex[c >> 4]);
          out.push_back(hex[c & 0x0F]);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
}

std::expected<void, SignInError> erase_entry(const CredentialEntry& entry) {
  if (!entry.erase()) return std::unexpected(SignInError::CredentialStoreFailed);
  return {};
}

}  // namespace

std::string write_stored_credentials_json(const StoredCredentials& credentials) {
  std::string out;
  out.reserve(credentials.access_token.size() + credentials.refresh_token.size() + 72);
  out += "{\"access_token\":";
  append_json_string(out, credentials.access_token);
  out += ",\"refresh_token\":";
  append_json_string(out, credentials.refresh_token);
  out += ",\"expires_at_unix\":";
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, credentials.expires_at_unix).ptr;
  out.append(digits, end);
  out.push_back('}');
  return out;
}

std::optional<StoredCredentials> read_stored_credentials_json(std::string_view text) {
  const auto document = strict_json::parse(text);
  if (!document) return std::nullopt;
  constexpr std::string_view members[] = {"access_token", "refresh_token", "expires_at_unix"};
  const auto fields = strict_json::read_record(*document, members);
  if (!fields) return std::nullopt;
  const Json* access_token = (*fields)[0];
  const Json* refresh_token = (*fields)[1];
  const Json* expires_at = (*fields)[2];
  if (access_token == nullptr || !access_token->is_string() || refresh_token == nullptr ||
      !refresh_token->is_string() || expires_at == nullptr) {
    return std::nullopt;
  }
  const auto expiry = strict_json::as_plain_unsigned(*expires_at);
  if (!expiry) return std::nullopt;
  return StoredCredentials{access_token->get<std::string>(), refresh_token->get<std::string>(),
                           *expiry};
}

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
  if (!*secret) return std::optional<StoredCredentials>();
  if (auto credentials = read_stored_credentials_json(**secret)) return credentials;
  // A damaged entry must never block a sign-in; the next one writes a fresh entry.
  (void)erase_entry(*entry);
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

std::unique_lock<std::mutex> lock_credential_store(shell::AppState& state) {
  return std::unique_lock(state.credential_store_lock);
}

}  // namespace quorvane::signin
