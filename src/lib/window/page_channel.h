#pragma once
// How the page's calls and their answers cross between the web process and the window's.
//
// A small extension of our own, loaded into the web process (src/platform/page_extension),
// installs the function kTransportName on the page's window before any script runs:
// transport(key, text) sends one call and gives a promise of its answer text. Each call is one
// message named kCallMessage to the window, with the parameters (id, key, text); a text longer
// than kInlineTextLength bytes travels instead in a sealed shared-memory file passed with the
// message (the text parameter then empty). Copying a long text into a message costs the sending
// and the receiving thread in proportion to its length, fresh shared memory page by page; a file
// costs the window's thread only a descriptor.
//
// The reply to a call is its answer text, or, for an answer longer than kInlineTextLength, a
// ticket (a number): the extension then asks for that answer with a message named kAnswerMessage
// carrying the ticket, and the reply to that one brings the answer in a shared file, or nothing
// when the file cannot be made (the call is then refused).
//
// A shared file holds a descriptor in both processes until it is read, and a burst of long calls
// or answers would otherwise hold one each, all at once: past the processes' limit of open files
// the web process ends. So the extension, which sees both directions, lets at most
// kMaxSharedFilesInFlight files be on their way each way at once, from the moment each is made
// until it has been read; the shell makes the file of an answer only when the extension asks for
// it. Each message that carries a file or asks for one is followed by a message named
// kFenceMessage, which the window answers, with the id of the last call that reached it, only
// once it is done with everything that came before: that is how the extension learns that a file
// was read, or never arrived (window/page_calls.h).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quorvane::window {

inline constexpr std::string_view kTransportName = "__QUORVANE_TRANSPORT__";
inline constexpr std::string_view kCallMessage = "quorvane-call";
inline constexpr std::string_view kAnswerMessage = "quorvane-answer";
inline constexpr std::string_view kFenceMessage = "quorvane-fence";
inline constexpr std::size_t kInlineTextLength = std::size_t{64} << 10;
// Each way. Files are read as fast as they come, so a few at once keep the channel busy; the
// bound only has to sit far below the usual limit of 1,024 open files of a desktop session.
inline constexpr std::size_t kMaxSharedFilesInFlight = 16;

// Items that leave in the order they were given, where an item that carries a shared file
// leaves only while fewer than `max_files` such files are in flight, and every item given after
// it waits behind it (so a short call never overtakes a long one sent before it). Single-threaded.
//
//   lane.add(call, /*carries_file=*/true);
//   while (auto next = lane.next()) send(std::move(*next));
//   ...  // once the other side has read a file, or is known never to have had it:
//   lane.file_done();
//   while (auto next = lane.next()) send(std::move(*next));
template <class Item>
class OrderedFileLane {
 public:
  explicit OrderedFileLane(std::size_t max_files) : max_files_(max_files ? max_files : 1) {}

  void add(Item item, bool carries_file) { waiting_.push_back({std::move(item), carries_file}); }

  // The next item free to leave, its file counted as in flight; nullopt while none is.
  [[nodiscard]] std::optional<Item> next() {
    if (waiting_.empty()) return std::nullopt;
    if (waiting_.front().carries_file) {
      if (files_in_flight_ >= max_files_) return std::nullopt;
      ++files_in_flight_;
    }
    std::optional<Item> item(std::move(waiting_.front().item));
    waiting_.pop_front();
    return item;
  }

  // A file that left is no longer on its way.
  void file_done() {
    if (files_in_flight_ > 0) --files_in_flight_;
  }

  [[nodiscard]] std::size_t files_in_flight() const { return files_in_flight_; }

 private:
  struct Waiting {
    Item item;
    bool carries_file;
  };
  std::size_t max_files_;
  std::size_t files_in_flight_ = 0;
  std::deque<Waiting> waiting_;
};

// The shell's long answers that wait until the extension asks for them, each under a ticket.
// Safe from any thread: answers are left from the threads that answer, taken on the window's.
// Each web process of the view is one generation: what a process that has ended would have asked
// for is dropped with it, and an answer to one of its calls that comes later is not kept.
class LongAnswers {
 public:
  // The generation of the web process running now.
  [[nodiscard]] std::uint64_t generation() const;
  // Keeps the answer to a call of the process of `generation` and gives the ticket that takes
  // it; nullopt, keeping nothing, when that process has ended.
  [[nodiscard]] std::optional<std::uint64_t> leave(std::string answer, std::uint64_t generation);
  // The answer under `ticket`, once; nullopt for a ticket that was never given or was taken.
  [[nodiscard]] std::optional<std::string> take(std::uint64_t ticket);
  // The web process ended: what it would have asked for is dropped, and a new generation begins.
  void process_ended();
  [[nodiscard]] std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::uint64_t generation_ = 0;
  std::uint64_t next_ticket_ = 1;
  std::map<std::uint64_t, std::string> answers_;
};

}  // namespace quorvane::window
