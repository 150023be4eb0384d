#pragma once
// save_download: a Base64 body written into the user's download folder (as the desktop's folder
// settings name it, else Downloads under the home folder), under a cleaned name that is not yet
// taken. An existing file is never replaced.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_answer.h"
#include "shell/download_folder.h"

namespace quorvane::commands {

inline constexpr std::size_t kMaxDownloadBytes = 33554432;  // 32 MiB
inline constexpr std::size_t kMaxDownloadNameLength = 80;
inline constexpr int kDownloadNameAttempts = 100;  // the name itself, then -1 to -99
inline constexpr const char* kFallbackDownloadName = "quorvane-download";
inline constexpr const char* kDownloadFailed = "The download could not be completed.";

// The part of `text` after its last "/" or "\".
[[nodiscard]] std::string_view last_path_component(std::string_view text);
// Keeps ASCII letters, digits, "-", "." and "_", in order, up to 80 kept characters.
[[nodiscard]] std::string sanitize_file_name(std::string_view text);
// The whole name rule: last component, trimmed, sanitised; the fallback when that leaves nothing
// or a name beginning with ".".
[[nodiscard]] std::string clean_download_name(std::string_view filename);
// The candidate names in the order they are tried.
[[nodiscard]] std::vector<std::string> download_name_candidates(const std::string& cleaned);

// USERPROFILE when set, else HOME when set (an empty value counts as set).
[[nodiscard]] std::optional<std::filesystem::path> download_home_folder();

enum class DownloadError { BadBody, NoHome, FolderNotCreated, AllNamesTaken, WriteFailed };

// Decodes, creates `downloads` when missing and writes the file; gives the path written.
[[nodiscard]] std::expected<std::filesystem::path, DownloadError> save_download_into(
    const std::filesystem::path& downloads, std::string_view filename,
    std::string_view body_base64);

// The display text of a path (invalid UTF-8 replaced, so the answer is always valid JSON text).
[[nodiscard]] std::string path_to_text(const std::filesystem::path& path);

// The folder downloads go to: the one `setting` names, else Downloads under
// `download_home_folder`; nullopt when neither is known. `setting` may be null.
[[nodiscard]] std::optional<std::filesystem::path> download_folder(
    shell::DownloadFolderSetting* setting);

// The command body: `download_folder`, then `save_download_into`.
[[nodiscard]] CommandAnswer save_download(shell::DownloadFolderSetting* setting,
                                          std::string_view filename, std::string_view body_base64);

}  // namespace quorvane::commands
