#pragma once
// The web process's half of the page channel (page_channel.h), apart from the engine that
// carries its messages: the page's calls on their way to the window, their long answers fetched
// back, and the page's promises settled in the order their outcomes became known.
//
// Calls leave in the order the page gave them, through a lane of shared files; long answers are
// fetched through a second lane. A file's place in its lane lasts from the moment it is made
// until the other side has read it. The window reads a call's file as soon as the call arrives,
// long before its command answers, and the reply that brings the answer says nothing about
// that; so every message that carries a file or asks for one is followed at once by a fence
// (kFenceMessage). The window replies to a fence only once it is done with everything that
// arrived before it (the files of calls read and closed, the replies to fetches sent), with the
// id of the last call that reached it. When that reply comes:
//  - the place of the file before the fence is given back;
//  - a call that never reached the window, or a fetch whose reply has not come, is lost: the
//    engine drops such a message without a word when a process is out of descriptors, so no
//    reply will ever come. The call is refused (as a message that could not be read) instead of
//    being left pending, and a reply that turns up after all is ignored.
// A fence carries nothing and fits in the engine's plain messages, so it is never dropped for
// want of descriptors, and no place is ever held by a message whose reply may not come.
//
// Single-threaded: everything runs on the web process's main thread.
//
//   PageCalls calls(link);
//   calls.add(page, key, text, settle);          // the page's call
//   calls.call_replied(id, reply);                // the engine's replies, as they come
//   calls.fetch_replied(id, answer);
//   calls.fence_replied(id, last_call_received);
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "window/page_channel.h"

namespace quorvane::window {

class PageCalls {
 public:
  // Settles one call of the page: resolves it with its answer text, or refuses it (nullopt).
  using Settle = std::move_only_function<void(std::optional<std::string> answer)>;

  // A call's text, and what keeps its bytes alive until the call has left.
  struct Text {
    std::string_view view;
    std::shared_ptr<const void> owner;
  };

  // The engine's side: each send is answered later through the matching *_replied, or not at
  // all when the engine loses the message. A send that cannot be made at once answers false.
  class Link {
   public:
    virtual ~Link() = default;
    // Call `id` of `page`: its text in the message, or in a shared file past
    // kInlineTextLength. False when the page is gone or the file cannot be made.
    virtual bool send_call(std::uint64_t page, std::uint64_t id, std::string_view key,
                           std::string_view text) = 0;
    // Asks for the long answer under `ticket`.
    virtual bool send_fetch(std::uint64_t page, std::uint64_t id, std::uint64_t ticket) = 0;
    virtual bool send_fence(std::uint64_t page, std::uint64_t id) = 0;
  };

  // The window's reply to a call: the answer's text, the ticket of a long answer to fetch, or
  // nothing (a send that failed, a reply of no known form), which refuses the call.
  struct Ticket {
    std::uint64_t value;
  };
  using CallReply = std::variant<std::monostate, std::string, Ticket>;

  // `first_id` numbers the first message: each web process starts at a random one, so that the
  // window never takes a call of an earlier process for one of this.
  PageCalls(Link& link, std::uint64_t first_id, std::size_t max_files = kMaxSharedFilesInFlight);
  PageCalls(const PageCalls&) = delete;
  PageCalls& operator=(const PageCalls&) = delete;

  // A call of the page's document `page`; it leaves when every call given before it has left
  // and, for a long text, when a place is free.
  void add(std::uint64_t page, std::string key, Text text, Settle settle);

  void call_replied(std::uint64_t id, CallReply reply);
  // A long answer's text, or nullopt when the window had none to give.
  void fetch_replied(std::uint64_t id, std::optional<std::string> answer);
  // nullopt when the fence could not be answered (its page is gone).
  void fence_replied(std::uint64_t id, std::optional<std::uint64_t> last_call_received);

  [[nodiscard]] std::size_t files_in_flight() const {
    return calls_.files_in_flight() + fetches_.files_in_flight();
  }

 private:
  struct Waiting {
    std::uint64_t page;
    std::string key;
    Text text;
    Settle settle;
  };
  struct CallInFlight {
    std::uint64_t page;
    Settle settle;
  };
  // An outcome, kept until every outcome before it has settled.
  struct Outcome {
    Settle settle;
    std::optional<std::string> answer;
    bool known = false;
  };
  struct Fetch {
    std::uint64_t page;
    Outcome* outcome;
    std::uint64_t ticket;
  };
  // What a fence follows: a call's file, or a fetch.
  struct Fenced {
    enum class Kind { call, fetch } kind;
    std::uint64_t id;
  };

  void send_waiting();
  void send_calls();
  void send_fetches();
  void fence(std::uint64_t page, Fenced fenced);
  void fence_answered(std::uint64_t id, std::optional<std::uint64_t> last_call_received);
  Outcome& outcome(Settle settle);
  void settle_known();

  Link& link_;
  std::uint64_t next_id_;
  OrderedFileLane<Waiting> calls_;
  OrderedFileLane<Fetch> fetches_;
  std::map<std::uint64_t, CallInFlight> calls_in_flight_;
  std::map<std::uint64_t, Outcome*> fetches_in_flight_;
  std::map<std::uint64_t, Fenced> fences_;
  std::deque<std::unique_ptr<Outcome>> outcomes_;
  bool settling_ = false;
};

}  // namespace quorvane::window
