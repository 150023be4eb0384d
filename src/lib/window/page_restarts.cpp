/*
 * Keeps recent end times: ends at 0, 30 and 59 seconds give up, at 0, 30 and 60 restart.
 */
#include "window/page_restarts.h"

namespace quorvane::window {

bool PageRestarts::restart_after_end(Clock::time_point now) {
  if (gave_up_) return false;
  while (!ends_.empty() && now - ends_.front() >= kWindow) ends_.pop_front();
  ends_.push_back(now);
  gave_up_ = ends_.size() >= kMaxEnds;
  return !gave_up_;
}

}  // namespace quorvane::window
