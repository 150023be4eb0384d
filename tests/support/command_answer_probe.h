#pragma once
// Catches the answers a Responder gives, for tests of the command handler.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "commands/responder.h"

namespace quorvane::testing {

class CommandAnswerProbe {
 public:
  // A responder whose answers land in this probe. An answer that comes after the probe is gone
  // (a test that gave up waiting) lands nowhere, so a failing test fails instead of crashing.
  commands::Responder responder() {
    return commands::Responder([seen = seen_](commands::CommandAnswer answer) {
      std::lock_guard lock(seen->mutex);
      seen->answers.push_back(std::move(answer));
      seen->arrived.notify_all();
    });
  }

  // Waits for the first answer (up to `limit`); nullopt when none came.
  std::optional<commands::CommandAnswer> wait(
      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(seen_->mutex);
    if (!seen_->arrived.wait_for(lock, limit, [this] { return !seen_->answers.empty(); })) {
      return std::nullopt;
    }
    return seen_->answers.front();
  }

  std::size_t count() const {
    std::lock_guard lock(seen_->mutex);
    return seen_->answers.size();
  }

 private:
  struct Seen {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<commands::CommandAnswer> answers;
  };
  std::shared_ptr<Seen> seen_ = std::make_shared<Seen>();
};

}  // namespace quorvane::testing
