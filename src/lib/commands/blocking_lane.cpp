#include "commands/blocking_lane.h"

namespace quorvane::commands {

BlockingLane::BlockingLane(Runtime& runtime, std::size_t limit)
    : runtime_(runtime), limit_(limit ? limit : 1) {}

void BlockingLane::spawn(Runtime::Task job) {
  {
    const std::lock_guard lock(mutex_);
    if (running_ >= limit_) {
      waiting_.push_back(std::move(job));
      return;
    }
    ++running_;
  }
  try {
    start(std::move(job));
  } catch (...) {
    // The pool gave the job back (it has answered); its turn goes to the next.
    finished();
    throw;
  }
}

void BlockingLane::start(Runtime::Task job) {
  runtime_.spawn_blocking([this, job = std::move(job)]() mutable {
    try {
      job();
    } catch (...) {
    }
    job = nullptr;  // its captures go before the next job starts
    finished();
  });
}

void BlockingLane::finished() {
  for (;;) {
    Runtime::Task next;
    {
      const std::lock_guard lock(mutex_);
      if (waiting_.empty()) {
        --running_;
        return;
      }
      next = std::move(waiting_.front());
      waiting_.pop_front();
    }
    try {
      start(std::move(next));
      return;
    } catch (...) {
      // No thread could start for it: it has answered, and the next one tries.
    }
  }
}

std::size_t BlockingLane::waiting() const {
  const std::lock_guard lock(mutex_);
  return waiting_.size();
}

}  // namespace quorvane::commands
