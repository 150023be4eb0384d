#pragma once
// Opens a URL in the user's default browser. The platform backend lives in src/platform.
#include <string>

namespace quorvane::shell {

class BrowserLauncher {
 public:
  virtual ~BrowserLauncher() = default;
  // True when the browser accepted the URL.
  virtual bool open(const std::string& url) = 0;
};

}  // namespace quorvane::shell
