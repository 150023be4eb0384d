#pragma once
// In-memory access token with its expiry, and the lock that lets one caller at a time refresh.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace quorvane::signin {

struct CachedToken {
  std::string access_token;
  std::uint64_t expires_at_unix = 0;
};

struct AccessTokenCache {
  std::mutex cached_token_mutex;            // short lock, never held across I/O or another lock
  std::optional<CachedToken> cached_token;  // guarded by cached_token_mutex
  std::mutex refresh_lock;                  // held across one whole refresh
};

}  // namespace quorvane::signin
