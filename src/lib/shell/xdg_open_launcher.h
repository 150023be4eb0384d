#pragma once
// Opens URLs with xdg-open, the desktop's way to reach the user's default browser.
#include <chrono>
#include <string>

#include "shell/browser_launcher.h"

namespace quorvane::shell {

class XdgOpenLauncher final : public BrowserLauncher {
 public:
  // Outside a desktop session xdg-open may run the browser itself in the foreground and return
  // only when the browser closes; by then the address has long been handed over.
  static constexpr std::chrono::milliseconds kHandOverLimit{5000};

  explicit XdgOpenLauncher(std::chrono::milliseconds hand_over_limit = kHandOverLimit)
      : hand_over_limit_(hand_over_limit) {}

  // Starts `xdg-open <url>` (found on PATH, no shell in between) and waits for it: true when it
  // exits with status 0, or when it is still running after the hand-over limit (it is then left
  // to finish on its own and reaped in the background).
  bool open(const std::string& url) override;

 private:
  std::chrono::milliseconds hand_over_limit_;
};

}  // namespace quorvane::shell
