#pragma once
// Whether the page is started again after its web process ended. A process that ends now and
// then (a crash, the system's memory killer, a signal) is simply replaced and the person sees the
// page start again as on a reload; one that ends again and again would only flicker the window
// and burn the processor, so after kMaxEnds ends within kWindow the window shows kGaveUpMessage
// instead.
#include <chrono>
#include <cstddef>
#include <deque>
#include <string_view>

namespace quorvane::window {

inline constexpr std::string_view kGaveUpMessage =
    "Quorvane stopped working several times in a row; close the window and open Quorvane again.";

class PageRestarts {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kMaxEnds = 3;
  static constexpr std::chrono::seconds kWindow{60};

  // The page's process ended at `now`: true to start the page again, false to give up. Once it
  // has given up it stays so.
  [[nodiscard]] bool restart_after_end(Clock::time_point now);

 private:
  std::deque<Clock::time_point> ends_;  // within the last kWindow
  bool gave_up_ = false;
};

}  // namespace quorvane::window
