#pragma once
// The saved sign-in record and its stored JSON text. Kept free of std::expected so that the fuzz
// targets (clang 14) can build it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::signin {

struct StoredCredentials {
  std::string access_token;
  std::string refresh_token;
  std::uint64_t expires_at_unix = 0;

  friend bool operator==(const StoredCredentials&, const StoredCredentials&) = default;
};

// The stored JSON form: compact, members in fixed order, minimal RFC 8259 escaping.
[[nodiscard]] std::string write_stored_credentials_json(const StoredCredentials& credentials);
// The accepted read forms (object in any member order, or a three-element array); nullopt when
// the text is unreadable.
[[nodiscard]] std::optional<StoredCredentials> read_stored_credentials_json(std::string_view text);

}  // namespace quorvane::signin
