#include "window/page_calls.h"

#include <utility>

namespace quorvane::window {
namespace {

bool carries_file(const PageCalls::Text& text) { return text.view.size() > kInlineTextLength; }

}  // namespace

PageCalls::PageCalls(Link& link, std::uint64_t first_id, std::size_t max_files)
    : link_(link), next_id_(first_id), calls_(max_files), fetches_(max_files) {}

void PageCalls::add(std::uint64_t page, std::string key, Text text, Settle settle) {
  const bool with_file = carries_file(text);
  calls_.add(Waiting{page, std::move(key), std::move(text), std::move(settle)}, with_file);
  send_waiting();
}

void PageCalls::call_replied(std::uint64_t id, CallReply reply) {
  auto call = calls_in_flight_.extract(id);
  if (!call) return;  // already known lost
  Outcome& known = outcome(std::move(call.mapped().settle));
  if (const auto* ticket = std::get_if<Ticket>(&reply)) {
    // Asked of the page the call came from: the window keeps long answers per view.
    fetches_.add(Fetch{call.mapped().page, &known, ticket->value}, true);
  } else {
    if (auto* text = std::get_if<std::string>(&reply)) known.answer = std::move(*text);
    known.known = true;
  }
  send_waiting();
}

void PageCalls::fetch_replied(std::uint64_t id, std::optional<std::string> answer) {
  auto fetch = fetches_in_flight_.extract(id);
  if (!fetch) return;  // already known lost
  fetch.mapped()->answer = std::move(answer);
  fetch.mapped()->known = true;
  // Read and closed: the file no longer counts.
  fetches_.file_done();
  send_waiting();
}

void PageCalls::fence_replied(std::uint64_t id, std::optional<std::uint64_t> last_call_received) {
  fence_answered(id, last_call_received);
  send_waiting();
}

void PageCalls::fence_answered(std::uint64_t id, std::optional<std::uint64_t> last_call_received) {
  auto fence = fences_.extract(id);
  if (!fence) return;
  const Fenced fenced = fence.mapped();
  if (fenced.kind == Fenced::Kind::call) {
    // The window has read the call's file, or never had it.
    calls_.file_done();
    if (last_call_received != fenced.id) {
      if (auto lost = calls_in_flight_.extract(fenced.id)) {
        outcome(std::move(lost.mapped().settle)).known = true;
      }
    }
    return;
  }
  // The window sends the reply to a fetch before it answers the fence that follows: a reply
  // that has not come by now is lost, with its file.
  if (auto lost = fetches_in_flight_.extract(fenced.id)) {
    lost.mapped()->known = true;
    fetches_.file_done();
  }
}

void PageCalls::send_waiting() {
  send_calls();
  send_fetches();
  settle_known();
}

void PageCalls::send_calls() {
  while (auto call = calls_.next()) {
    const bool with_file = carries_file(call->text);
    const std::uint64_t id = next_id_++;
    if (!link_.send_call(call->page, id, call->key, call->text.view)) {
      if (with_file) calls_.file_done();
      outcome(std::move(call->settle)).known = true;
      continue;
    }
    calls_in_flight_.emplace(id, CallInFlight{call->page, std::move(call->settle)});
    if (with_file) fence(call->page, Fenced{Fenced::Kind::call, id});
  }
}

void PageCalls::send_fetches() {
  while (auto fetch = fetches_.next()) {
    const std::uint64_t id = next_id_++;
    if (!link_.send_fetch(fetch->page, id, fetch->ticket)) {
      fetch->outcome->known = true;
      fetches_.file_done();
      continue;
    }
    fetches_in_flight_.emplace(id, fetch->outcome);
    fence(fetch->page, Fenced{Fenced::Kind::fetch, id});
  }
}

void PageCalls::fence(std::uint64_t page, Fenced fenced) {
  const std::uint64_t id = next_id_++;
  fences_.emplace(id, fenced);
  // A fence that cannot be sent (its page is gone) is answered at once, knowing nothing.
  if (!link_.send_fence(page, id)) fence_answered(id, std::nullopt);
}

PageCalls::Outcome& PageCalls::outcome(Settle settle) {
  outcomes_.push_back(std::make_unique<Outcome>(Outcome{std::move(settle), std::nullopt, false}));
  return *outcomes_.back();
}

void PageCalls::settle_known() {
  // Settling runs the page's script, which may give new calls: their outcomes join the end of
  // the line, and this loop settles them in turn.
  if (settling_) return;
  settling_ = true;
  while (!outcomes_.empty() && outcomes_.front()->known) {
    std::unique_ptr<Outcome> known = std::move(outcomes_.front());
    outcomes_.pop_front();
    known->settle(std::move(known->answer));
  }
  settling_ = false;
}

}  // namespace quorvane::window
