/*
 * Stores each long answer under a fresh ticket and moves it out on the first take, all under one
 * mutex.
 */
#include "window/page_channel.h"

namespace quorvane::window {

std::uint64_t LongAnswers::generation() const {
  const std::lock_guard lock(mutex_);
  return generation_;
}

std::optional<std::uint64_t> LongAnswers::leave(std::string answer, std::uint64_t generation) {
  const std::lock_guard lock(mutex_);
  if (generation != generation_) return std::nullopt;  // freed outside the lock, as it leaves
  const std::uint64_t ticket = next_ticket_++;
  answers_.emplace(ticket, std::move(answer));
  return ticket;
}

std::optional<std::string> LongAnswers::take(std::uint64_t ticket) {
  const std::lock_guard lock(mutex_);
  const auto it = answers_.find(ticket);
  if (it == answers_.end()) return std::nullopt;
  std::optional<std::string> answer(std::move(it->second));
  answers_.erase(it);
  return answer;
}

void LongAnswers::process_ended() {
  // Declared outside the lock's scope, so the swapped-out answers are freed only after the mutex
  // is released.
  std::map<std::uint64_t, std::string> dropped;
  {
    const std::lock_guard lock(mutex_);
    // Ticket numbers are not reset, so a ticket from the ended process cannot match a newer
    // answer.
    ++generation_;
    dropped.swap(answers_);
  }
}

std::size_t LongAnswers::size() const {
  const std::lock_guard lock(mutex_);
  return answers_.size();
}

}  // namespace quorvane::window
