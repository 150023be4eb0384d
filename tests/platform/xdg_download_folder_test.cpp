#include "../../src/platform/xdg_download_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::platform {
namespace {

namespace fs = std::filesystem;

// One process, one home: the cases change only the settings file, one after the other, as a user
// would while the application runs.
TEST(XdgDownloadFolder, FollowsTheUsersFolderSettingsAsTheyChange) {
  std::string dir_template = (fs::temp_directory_path() / "quorvane-xdg-dirs-XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir_template.data()), nullptr);
  const fs::path home = dir_template;
  const fs::path config = home / "config";
  fs::create_directories(config);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);

  struct Case {
    std::optional<std::string> settings;  // the user-dirs.dirs file; nullopt: no file
    std::optional<fs::path> folder;
  };
  // GLib keeps a value that later disappears from the file (or becomes unreadable) until the
  // process ends, so the cases without any value come first.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt},
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", std::nullopt},
      {"XDG_DOWNLOAD_DIR=\"relative/path\"\n", std::nullopt},
      {"XDG_DOWNLOAD_DIR=\"$HOME/Dl\"\n", home / "Dl"},
      {"# a comment\nXDG_DOWNLOAD_DIR=\"/srv/T\xc3\xa9l\xc3\xa9"
       "chargements\"\n",
       fs::path("/srv/T\xc3\xa9l\xc3\xa9"
                "chargements")},
      {"XDG_DOWNLOAD_DIR=\"$HOME/\"\n", std::nullopt},
      {"XDG_DOWNLOAD_DIR=\"$HOME/Later/\"\n", home / "Later"},
      {"XDG_DOWNLOAD_DIR=\"$HOME\"\n", std::nullopt},
      {"XDG_DOWNLOAD_DIR=\"" + home.string() + "/.\"\n", std::nullopt},
  };
  XdgDownloadFolder setting;
  for (const auto& c : cases) {
    fs::remove(config / "user-dirs.dirs");
    if (c.settings) std::ofstream(config / "user-dirs.dirs") << *c.settings;
    EXPECT_EQ(setting.folder(), c.folder) << c.settings.value_or("(no file)");
  }
  fs::remove_all(home);
}

}  // namespace
}  // namespace quorvane::platform
