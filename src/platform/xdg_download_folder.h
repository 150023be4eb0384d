#pragma once
// The XDG download folder (XDG_DOWNLOAD_DIR in the user's folder settings), read through GLib.
#include "shell/download_folder.h"

namespace quorvane::platform {

class XdgDownloadFolder final : public shell::DownloadFolderSetting {
 public:
  // Read anew on every call: the user may change the setting while the application runs.
  // A setting that names the home folder itself means the folder is switched off.
  std::optional<std::filesystem::path> folder() override;
};

}  // namespace quorvane::platform
