#pragma once
// Replaces a file in one step: writes a sibling under a temporary name no other writer shares,
// then renames it over the target. Writers racing on one target never fail because of each
// other; the target ends up as one of their complete texts, and no temporary file remains.
// Which text wins is the order of the renames: a caller that needs a particular order holds its
// own lock around the call.
#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace quorvane {
[[nodiscard]] std::expected<void, std::error_code> write_file_atomically(
    const std::filesystem::path& target, std::string_view contents);
}  // namespace quorvane
