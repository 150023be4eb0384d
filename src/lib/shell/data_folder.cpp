/*
 * Builds the data folder's path from environment variables and reads the flag file below it,
 * without creating or checking the folder.
 */
#include "shell/data_folder.h"

#include "core/read_file.h"
#include "core/text.h"
#include "shell/identity.h"

namespace quorvane::shell {

std::filesystem::path resolve_data_folder(const EnvironmentLookup& environment) {
  std::filesystem::path base;
  if (const auto app_data = environment("APPDATA")) {
    base = *app_data;
  } else {
    const auto home = environment("HOME");
    // USERPROFILE is asked for only when HOME is unset; HOME as /home/u without APPDATA gives
    // /home/u/AppData/Roaming.
    const auto profile = home ? home : environment("USERPROFILE");
    base = std::filesystem::path(profile.value_or(".")) / "AppData" / "Roaming";
  }
  return base / kAppIdentifier;
}

std::filesystem::path resolve_data_folder() { return resolve_data_folder(process_environment()); }

std::filesystem::path automatic_sign_in_flag_path(const std::filesystem::path& data_folder) {
  return data_folder / kAutomaticSignInFileName;
}

bool read_automatic_sign_in_flag(const std::filesystem::path& flag_file) {
  const auto text = read_whole_file(flag_file);
  if (!text || !is_valid_utf8(*text)) return false;
  // The comparison is case-sensitive: "enabled" and a newline is on, "Enabled" is off.
  return trim_unicode_whitespace(*text) == "enabled";
}

}  // namespace quorvane::shell
