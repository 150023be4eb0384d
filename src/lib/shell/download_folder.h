#pragma once
// The download folder the user's desktop settings name. The platform backend lives in
// src/platform; without one, downloads go to the Downloads folder under the home folder.
#include <filesystem>
#include <optional>

namespace quorvane::shell {

class DownloadFolderSetting {
 public:
  virtual ~DownloadFolderSetting() = default;
  // The folder as currently set, or nullopt when the settings name none of the user's own.
  [[nodiscard]] virtual std::optional<std::filesystem::path> folder() = 0;
};

}  // namespace quorvane::shell
