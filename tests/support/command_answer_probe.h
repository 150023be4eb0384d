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
  // A responder whose answers land in this probe. The probe must outlive it.
  commands::Responder responder() {
    return commands::Responder([this](commands::CommandAnswer answer) {
      std::lock_guard lock(mutex_);
      answers_.push_back(std::move(answer));
      arrived_.notify_all();
    });
  }

  // Waits for the first answer (up to `limit`); nullopt when none came.
  std::optional<commands::CommandAnswer> wait(
      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, limit, [this] { return !answers_.empty(); })) return std::nullopt;
    return answers_.front();
  }

  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return answers_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<commands::CommandAnswer> answers_;
};

}  // namespace quorvane::testing
