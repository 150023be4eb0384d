#pragma once
// The one answer of one command call. A Responder is move-only and answers at most once; one
// that is dropped without having answered answers its command's failure sentence, so every call
// the handler took gets exactly one answer, whatever path a task takes.
#include <functional>
#include <string>
#include <utility>

#include "commands/command_answer.h"

namespace quorvane::commands {

class Responder {
 public:
  using Sink = std::move_only_function<void(CommandAnswer)>;

  explicit Responder(Sink sink, std::string unanswered_sentence = std::string(kRequestNotSent))
      : sink_(std::move(sink)), unanswered_sentence_(std::move(unanswered_sentence)) {}
  Responder(Responder&& other) noexcept
      : sink_(std::exchange(other.sink_, nullptr)),
        unanswered_sentence_(std::move(other.unanswered_sentence_)) {}
  Responder& operator=(Responder&& other) noexcept {
    if (this != &other) {
      answer_if_pending();
      sink_ = std::exchange(other.sink_, nullptr);
      unanswered_sentence_ = std::move(other.unanswered_sentence_);
    }
    return *this;
  }
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder() { answer_if_pending(); }

  // Gives the answer. The responder is spent afterwards; answering twice is a programming error
  // and ends the process.
  void answer(CommandAnswer result) && {
    if (!sink_) std::terminate();
    Sink sink = std::exchange(sink_, nullptr);
    sink(std::move(result));
  }

  // The sentence given when the responder is dropped unanswered.
  void set_unanswered_sentence(std::string sentence) { unanswered_sentence_ = std::move(sentence); }

  // True while it can still answer.
  [[nodiscard]] bool pending() const { return static_cast<bool>(sink_); }

 private:
  void answer_if_pending() noexcept {
    if (!sink_) return;
    Sink sink = std::exchange(sink_, nullptr);
    try {
      sink(std::unexpected(unanswered_sentence_));
    } catch (...) {
    }
  }

  Sink sink_;
  std::string unanswered_sentence_;
};

}  // namespace quorvane::commands
