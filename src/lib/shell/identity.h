#pragma once
#include <string_view>

namespace quorvane::shell {
inline constexpr std::string_view kProductName = "Quorvane";
inline constexpr std::string_view kAppIdentifier = "io.quorvane.app";
inline constexpr std::string_view kVersion = "0.1.4";
}  // namespace quorvane::shell
