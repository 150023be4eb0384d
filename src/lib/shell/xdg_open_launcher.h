#pragma once
// Opens URLs with xdg-open, the desktop's way to reach the user's default browser.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shell/browser_launcher.h"

namespace quorvane::shell {

class XdgOpenLauncher final : public BrowserLauncher {
 public:
  // Outside a desktop session xdg-open may run the browser itself in the foreground and return
  // only when the browser closes; by then the address has long been handed over.
  static constexpr std::chrono::milliseconds kHandOverLimit{5000};
  // Launches still inside their hand-over limit, at most, before a link is refused rather than
  // starting ever more programs at once. Programs that have answered count for nothing: one that
  // runs the browser in the foreground may run for hours, and is only waited for to be reaped.
  // Far more than a person opens in one limit's time.
  static constexpr std::size_t kMaxHandingOver = 16;
  // A program that has answered holds no descriptor here (any number of them may run on): it is
  // looked at now and then to be reaped, soon after it answered, then less and less often.
  static constexpr std::chrono::milliseconds kFirstLookAfterAnswer{50};
  static constexpr std::chrono::milliseconds kLongestLookAfterAnswer{1000};

  explicit XdgOpenLauncher(std::chrono::milliseconds hand_over_limit = kHandOverLimit,
                           std::size_t max_handing_over = kMaxHandingOver);
  ~XdgOpenLauncher() override;
  XdgOpenLauncher(const XdgOpenLauncher&) = delete;
  XdgOpenLauncher& operator=(const XdgOpenLauncher&) = delete;

  // Starts `xdg-open <url>` (found on PATH, no shell in between) on the calling thread, so that
  // addresses reach the browser in the order given, and leaves the wait for it to one watching
  // thread: accepted when it exits with status 0, or when it is still running after the
  // hand-over limit (it is then reaped whenever it ends). Refused when it cannot be started,
  // exits otherwise, or `max_handing_over` launches are still inside their limit.
  void open_then(const std::string& url, Opened opened) override;
  // `open_then`, waiting for the outcome, and never refused for want of room: a caller that
  // waits has one launch at a time, so it cannot flood anything, and the browser sign-in, which
  // waits, must not be kept out by the links that the page opened.
  bool open(const std::string& url) override;
  // The programs still running are left to run (one may be the user's browser); the watching
  // thread is joined.
  void stop() override;

 private:
  struct Child {
    pid_t pid = 0;
    // Held only while the child hands over; -1 where the system has none, or once it has
    // answered: the watcher then looks at it every `look_every`.
    int pidfd = -1;
    std::chrono::steady_clock::time_point hand_over_by;
    Opened opened;  // empty once told
    std::chrono::milliseconds look_every;
    std::chrono::steady_clock::time_point next_look;
  };

  enum class Room { Bounded, Always };
  void launch(const std::string& url, Opened opened, Room room);
  // Starts the watching thread unless it runs; false when it cannot. Called under mutex_.
  bool start_watcher();
  // Children not yet told their outcome. Called under mutex_.
  std::size_t handing_over() const;
  // Settles every child (reaps those that ended, tells those past their limit) and gives when
  // the watcher must wake with no event to wake it: a hand-over's end, or the next look at a
  // child without a descriptor. Called under mutex_.
  std::optional<std::chrono::steady_clock::time_point> settle_children(
      std::vector<std::pair<Opened, bool>>& to_tell);
  void watch();
  void wake_watcher();

  std::chrono::milliseconds hand_over_limit_;
  std::size_t max_handing_over_;
  int wake_fd_ = -1;

  std::mutex mutex_;
  std::vector<Child> children_;  // guarded by mutex_
  bool stopping_ = false;        // guarded by mutex_
  std::thread watcher_;          // started with the first child
};

}  // namespace quorvane::shell
