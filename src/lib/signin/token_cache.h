#pragma once
// Reading and filling the in-memory access token, and the refresh that refills it from the
// saved sign-in or the identity provider. Lock order: refresh lock, then the credential-store
// lock, then the short `cached_token_mutex`.
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "http/client.h"
#include "shell/app_state.h"
#include "signin/access_token_cache.h"
#include "signin/credential_store.h"
#include "signin/sign_in_error.h"

namespace quorvane::signin {

// A token expiring at `expires_at_unix` is valid at `now` exactly when now + 60 < expiry, the
// sum saturating at the largest 64-bit value.
[[nodiscard]] bool token_is_valid(std::uint64_t expires_at_unix, std::uint64_t now);

// A copy of the cached token when one is present and valid at `now`.
[[nodiscard]] std::optional<std::string> cached_access_token(AccessTokenCache& cache,
                                                             std::uint64_t now);
void cache_access_token(AccessTokenCache& cache, std::string access_token,
                        std::uint64_t expires_at_unix);
void clear_cached_access_token(AccessTokenCache& cache);
// Waits for the refresh lock; the guard releases it.
[[nodiscard]] std::unique_lock<std::mutex> lock_token_refresh(AccessTokenCache& cache);

// The saved access token while it is valid at `now`, else a refreshed one (saved before it is
// given); nullopt when nothing is saved. Callers hold the refresh lock.
[[nodiscard]] std::expected<std::optional<CachedToken>, SignInError> refresh_stored_credentials(
    const http::Client& http_agent, const shell::OAuthConfig& config,
    const std::shared_ptr<CredentialStore>& store, std::uint64_t now);

// A valid access token from the cache, the saved sign-in or a refresh; nullopt when nothing is
// saved. Concurrent callers share one refresh.
[[nodiscard]] std::expected<std::optional<std::string>, SignInError> valid_access_token(
    AccessTokenCache& cache, const http::Client& http_agent, const shell::OAuthConfig& config,
    const std::shared_ptr<CredentialStore>& store);

}  // namespace quorvane::signin
