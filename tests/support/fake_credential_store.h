/*
 * Keeps secrets in a map behind the credential store interface, so tests can run sign-in code
 * without a system store. Calls through the interface are counted first, then either fail if the
 * matching flag is set or work on the map under the mutex. Tests prepare and inspect the same map
 * through put and get, which touch neither counters nor flags. Flags and counters are atomics, so
 * a test may use them while other threads call the store.
 */
#pragma once
// An in-memory credential store for tests: one secret per (service, user), call counters and
// failure injection per operation.
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "signin/credential_store.h"

namespace quorvane::testing {

class FakeCredentialStore : public signin::CredentialStore {
 public:
  std::expected<std::optional<std::string>, signin::StoreFailure> read(
      std::string_view service, std::string_view user) override {
    ++reads;
    std::lock_guard lock(mutex_);
    if (fail_read) return std::unexpected(signin::StoreFailure{});
    auto it = entries_.find(key(service, user));
    // A missing entry is a successful read of an empty optional, distinct from the StoreFailure
    // above.
    if (it == entries_.end()) return std::optional<std::string>();
    return std::optional<std::string>(it->second);
  }

  std::expected<void, signin::StoreFailure> write(std::string_view service, std::string_view user,
                                                  std::string_view secret) override {
    ++writes;
    std::lock_guard lock(mutex_);
    if (fail_write) return std::unexpected(signin::StoreFailure{});
    entries_[key(service, user)] = std::string(secret);
    return {};
  }

  std::expected<void, signin::StoreFailure> erase(std::string_view service,
                                                  std::string_view user) override {
    ++erases;
    std::lock_guard lock(mutex_);
    if (fail_erase) return std::unexpected(signin::StoreFailure{});
    // Erasing an absent entry succeeds too.
    entries_.erase(key(service, user));
    return {};
  }

  // Direct access that does not count as a call.
  void put(std::string_view service, std::string_view user, std::string secret) {
    std::lock_guard lock(mutex_);
    entries_[key(service, user)] = std::move(secret);
  }
  std::optional<std::string> get(std::string_view service, std::string_view user) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key(service, user));
    if (it == entries_.end()) return std::nullopt;
    return it->second;
  }
  // Adds three separate loads, so the sum is exact once no other thread is calling.
  int calls() const { return reads + writes + erases; }

  std::atomic<bool> fail_read{false};
  std::atomic<bool> fail_write{false};
  std::atomic<bool> fail_erase{false};
  std::atomic<int> reads{0};
  std::atomic<int> writes{0};
  std::atomic<int> erases{0};

 private:
  // A pair keeps the parts apart: ("ab", "c") and ("a", "bc") are different keys, which joined
  // text would merge.
  static std::pair<std::string, std::string> key(std::string_view service, std::string_view user) {
    return {std::string(service), std::string(user)};
  }
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string> entries_;
};

}  // namespace quorvane::testing
