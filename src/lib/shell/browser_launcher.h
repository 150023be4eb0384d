#pragma once
// Opens a URL in the user's default browser. The platform backend lives in src/platform.
#include <functional>
#include <string>

namespace quorvane::shell {

class BrowserLauncher {
 public:
  // Told once whether the browser accepted the address.
  using Opened = std::move_only_function<void(bool accepted)>;

  virtual ~BrowserLauncher() = default;

  // True when the browser accepted the URL; waits for the answer.
  virtual bool open(const std::string& url) = 0;

  // Hands `url` to the browser and tells `opened` the outcome without waiting for it: a launcher
  // that has to wait for a program tells it later, from a thread of its own. This one asks `open`
  // and tells at once.
  virtual void open_then(const std::string& url, Opened opened) { opened(open(url)); }

  // Ends every wait at once (the waiting callers are told false) and joins whatever the launcher
  // started; later addresses are refused. For the application's closing.
  virtual void stop() {}
};

}  // namespace quorvane::shell
