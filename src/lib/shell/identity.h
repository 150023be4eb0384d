#pragma once
#include <string_view>

#ifndef QUORVANE_VERSION
#error "QUORVANE_VERSION comes from the build: link quorvane_shell"
#endif

namespace quorvane::shell {
inline constexpr std::string_view kProductName = "Quorvane";
inline constexpr std::string_view kAppIdentifier = "io.quorvane.app";
// Given by the build, from the version the project declares.
inline constexpr std::string_view kVersion = QUORVANE_VERSION;
}  // namespace quorvane::shell
