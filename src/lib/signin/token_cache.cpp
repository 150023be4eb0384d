/*
 * Hands out an access token from the nearest source that has a valid one: the in-memory cache,
 * then the saved credentials, then a refresh-token grant over the network. valid_access_token
 * tries the cache without the refresh lock and does the rest while holding it, so threads that
 * waited find the new token in the cache. The cache mutex is held just long enough to copy,
 * replace or reset the token, not during store or network calls.
 */
#include "signin/token_cache.h"

#include <limits>

#include "signin/stored_credentials.h"
#include "signin/token_endpoint.h"

namespace quorvane::signin {

bool token_is_valid(std::uint64_t expires_at_unix, std::uint64_t now) {
  constexpr std::uint64_t margin = 60;
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  // Testing against max - margin first keeps the sum from wrapping. With an expiry of 1000 a token
  // is valid at 939, as 999 < 1000, but no longer at 940.
  const std::uint64_t soon = now > max - margin ? max : now + margin;
  return soon < expires_at_unix;
}

std::optional<std::string> cached_access_token(AccessTokenCache& cache, std::uint64_t now) {
  std::lock_guard lock(cache.cached_token_mutex);
  if (cache.cached_token && token_is_valid(cache.cached_token->expires_at_unix, now)) {
    // The copy is made while the mutex is still held, so another thread cannot replace the string
    // halfway through.
    return cache.cached_token->access_token;
  }
  return std::nullopt;
}

void cache_access_token(AccessTokenCache& cache, std::string access_token,
                        std::uint64_t expires_at_unix) {
  std::lock_guard lock(cache.cached_token_mutex);
  cache.cached_token = CachedToken{std::move(access_token), expires_at_unix};
}

void clear_cached_access_token(AccessTokenCache& cache) {
  std::lock_guard lock(cache.cached_token_mutex);
  cache.cached_token.reset();
}

std::unique_lock<std::mutex> lock_token_refresh(AccessTokenCache& cache) {
  return std::unique_lock(cache.refresh_lock);
}

std::expected<std::optional<CachedToken>, SignInError> refresh_stored_credentials(
    const http::Client& http_agent, const shell::OAuthConfig& config,
    const std::shared_ptr<CredentialStore>& store, std::uint64_t now) {
  auto saved = load_stored_credentials(store);
  if (!saved) return std::unexpected(saved.error());
  if (!*saved) return std::optional<CachedToken>();
  StoredCredentials& credentials = **saved;
  // This spares a network request when the cache is empty but the saved token is still good, as
  // after a restart.
  if (token_is_valid(credentials.expires_at_unix, now)) {
    return CachedToken{std::move(credentials.access_token), credentials.expires_at_unix};
  }

  auto issued = refresh_token_grant(http_agent, config, credentials.refresh_token, now);
  if (!issued) {
    // Other failures, such as NetworkFailed, leave the saved sign-in in place for a later attempt.
    if (issued.error() == SignInError::SignInRequired) {
      // The provider no longer honours the grant; keeping it would only repeat the refusal.
      if (!delete_stored_credentials(store)) {
        return std::unexpected(SignInError::CredentialStoreFailed);
      }
    }
    return std::unexpected(issued.error());
  }

  // The old refresh token is carried over when the grant brought none; without it the next refresh
  // would have nothing to send.
  StoredCredentials renewed{issued->access_token,
                            issued->refresh_token.value_or(credentials.refresh_token),
                            issued->expires_at_unix};
  // A provider may replace the refresh token with each grant, so the new one must be stored before
  // the access token is given out. If saving fails, the caller gets the error and no token.
  if (!save_stored_credentials(store, renewed)) {
    return std::unexpected(SignInError::CredentialStoreFailed);
  }
  return CachedToken{std::move(renewed.access_token), renewed.expires_at_unix};
}

std::expected<std::optional<std::string>, SignInError> valid_access_token(
    AccessTokenCache& cache, const http::Client& http_agent, const shell::OAuthConfig& config,
    const std::shared_ptr<CredentialStore>& store) {
  auto now = unix_now();
  if (!now) return std::unexpected(now.error());
  if (auto token = cached_access_token(cache, *now)) return token;

  const auto refresh_guard = lock_token_refresh(cache);
  // Waiting for the lock can last as long as another thread's network request, so the earlier time
  // may be stale by now.
  now = unix_now();
  if (!now) return std::unexpected(now.error());
  // Whoever held the lock before may have refreshed already.
  if (auto token = cached_access_token(cache, *now)) return token;

  auto refreshed = refresh_stored_credentials(http_agent, config, store, *now);
  if (!refreshed) {
    if (refreshed.error() == SignInError::SignInRequired) clear_cached_access_token(cache);
    return std::unexpected(refreshed.error());
  }
  // Nothing is saved any more, so a token left in memory must go as well.
  if (!*refreshed) {
    clear_cached_access_token(cache);
    return std::optional<std::string>();
  }
  // This copy has to come before the next statement, which moves the original into the cache.
  std::string token = (*refreshed)->access_token;
  cache_access_token(cache, std::move((*refreshed)->access_token), (*refreshed)->expires_at_unix);
  return std::optional<std::string>(std::move(token));
}

}  // namespace quorvane::signin
