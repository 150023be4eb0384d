#pragma once
// Opens URLs with xdg-open, the desktop's way to reach the user's default browser.
#include <string>

#include "shell/browser_launcher.h"

namespace quorvane::shell {

class XdgOpenLauncher final : public BrowserLauncher {
 public:
  // Starts `xdg-open <url>` (found on PATH, no shell in between) and waits for it; true when it
  // exits with status 0.
  bool open(const std::string& url) override;
};

}  // namespace quorvane::shell
