#include "xdg_download_folder.h"

#include <glib.h>

namespace quorvane::platform {
namespace {

std::filesystem::path without_trailing_separator(std::filesystem::path path) {
  path = path.lexically_normal();
  if (!path.has_filename() && path.has_parent_path() && path != path.root_path()) {
    path = path.parent_path();
  }
  return path;
}

}  // namespace

std::optional<std::filesystem::path> XdgDownloadFolder::folder() {
  // GLib keeps what it read first for the life of the process unless asked to read again. (Even
  // then it keeps a value whose line has gone from the file; a changed value is taken.)
  g_reload_user_special_dirs_cache();
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (dir == nullptr || *dir == '\0') return std::nullopt;
  const std::filesystem::path folder = without_trailing_separator(dir);
  if (!folder.is_absolute()) return std::nullopt;
  // xdg-user-dirs switches a folder off by pointing it at the home folder, and newer GLib
  // answers the home folder for one that is not set.
  if (const char* home = g_get_home_dir()) {
    if (folder == without_trailing_separator(home)) return std::nullopt;
  }
  return folder;
}

}  // namespace quorvane::platform
