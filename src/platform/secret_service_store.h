#pragma once
// The credential store on the Secret Service (libsecret): one item per (service, user) pair in
// the default collection. A locked collection is a failure, never "no entry", and no call waits
// longer than the time limit, so a store that never answers cannot hang the caller.
#include <chrono>

#include "signin/credential_store.h"

namespace quorvane::platform {

class SecretServiceStore : public signin::CredentialStore {
 public:
  explicit SecretServiceStore(std::chrono::milliseconds time_limit = std::chrono::seconds(10));

  std::expected<std::optional<std::string>, signin::StoreFailure> read(
      std::string_view service, std::string_view user) override;
  std::expected<void, signin::StoreFailure> write(std::string_view service, std::string_view user,
                                                  std::string_view secret) override;
  std::expected<void, signin::StoreFailure> erase(std::string_view service,
                                                  std::string_view user) override;

 private:
  std::chrono::milliseconds time_limit_;
};

}  // namespace quorvane::platform
