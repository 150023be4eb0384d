#pragma once
// Reading the token endpoint's answers: the checks on a 200 answer and the error code of a
// refused one. Kept free of std::expected so that the fuzz targets (clang 14) can build it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "signin/sign_in_error.h"

namespace quorvane::signin {

// A token answer that passed every check.
struct IssuedTokens {
  std::string access_token;  // non-empty, free of whitespace
  std::optional<std::string> refresh_token;
  std::uint64_t expires_at_unix = 0;
};

// The tokens of a 200 answer, or nullopt when any check fails.
[[nodiscard]] std::optional<IssuedTokens> read_token_answer(
    std::string_view body, std::uint64_t now, bool refresh_token_required,
    std::optional<std::string_view> fallback_refresh_token);

// The kind named by a refused answer's `error` member, or `fallback`.
[[nodiscard]] SignInError parse_token_error(std::string_view body, SignInError fallback);

}  // namespace quorvane::signin
