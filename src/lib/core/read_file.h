#pragma once
// Reads a whole file into memory.
#include <filesystem>
#include <optional>
#include <string>

namespace quorvane {
// The file's bytes; nullopt when it cannot be opened or read (a folder included).
[[nodiscard]] std::optional<std::string> read_whole_file(const std::filesystem::path& path);
}  // namespace quorvane
