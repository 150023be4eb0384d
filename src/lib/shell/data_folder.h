#pragma once
// The per-user data folder and the automatic sign-in flag file in it. Only read here; the flag
// is written when the user changes the setting or signs out.
#include <filesystem>

#include "shell/desktop_config.h"

namespace quorvane::shell {

inline constexpr std::string_view kAutomaticSignInFileName = "automatic-sign-in";

// APPDATA, else the home folder (HOME, else USERPROFILE, else ".") with AppData/Roaming; then
// the application identifier. Values are taken as they are, without trimming.
[[nodiscard]] std::filesystem::path resolve_data_folder(const EnvironmentLookup& environment);
[[nodiscard]] std::filesystem::path resolve_data_folder();

[[nodiscard]] std::filesystem::path automatic_sign_in_flag_path(
    const std::filesystem::path& data_folder);

// On exactly when the file's text, trimmed of Unicode whitespace, is "enabled". A missing or
// unreadable file, or text that is not UTF-8, is off.
[[nodiscard]] bool read_automatic_sign_in_flag(const std::filesystem::path& flag_file);

}  // namespace quorvane::shell
