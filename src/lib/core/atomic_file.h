#pragma once
// Replaces a file in one step: writes a ".tmp" sibling, then renames it over the target.
#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace quorvane {
[[nodiscard]] std::expected<void, std::error_code> write_file_atomically(
    const std::filesystem::path& target, std::string_view contents);
}  // namespace quorvane
