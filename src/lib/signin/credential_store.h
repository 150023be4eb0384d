#pragma once
// The operating system's credential store, reduced to the one entry the shell keeps.
// The platform backend lives in src/platform; tests use a double.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::signin {

struct StoreFailure {};  // the cause is deliberately dropped

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // The entry's secret text, or nullopt when there is no entry. A store that is locked or cannot
  // be reached is a failure, never "no entry".
  virtual std::expected<std::optional<std::string>, StoreFailure> read(std::string_view service,
                                                                       std::string_view user) = 0;
  // Creates or replaces the entry.
  virtual std::expected<void, StoreFailure> write(std::string_view service, std::string_view user,
                                                  std::string_view secret) = 0;
  // A missing entry counts as success.
  virtual std::expected<void, StoreFailure> erase(std::string_view service,
                                                  std::string_view user) = 0;
};

}  // namespace quorvane::signin
