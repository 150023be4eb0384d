#pragma once
// The command bridge between the page and the shell.
//
// The page posts texts to the script message handler kBridgeHandlerName, each the caller key
// followed directly by one of:
//   {"cmd": <name>, "args": <object>}   a whole call, when it is at most kMessageCallLength long;
//   "<" <id>                            the next piece of a long answer.
// A longer call is sent with fetch as POST requests to kCallPath on the page's own origin, the
// caller key in the header kCallerKeyHeader, in pieces of at most kPostedPieceLength, each sent
// once the one before it is answered:
//   "+" <call> ":" <piece> ... "." <call> ":" <piece>
// where <call> numbers the page's long calls, so that the pieces of two calls sent at the same
// time never mix; the answer to the last piece is the call's.
// Each call receives one JSON text back: {"ok": <answer>} or {"err": "<sentence>"}; an answer
// longer than kMessagePieceLength comes as "#" <id> instead, and its pieces as "+" <piece> ...
// "." <piece> ("!" when there is no such answer). The injected script (bridge_script) joins the
// pieces and turns the answer into a resolved or a rejected promise; answers travel as text so
// the page reads them exactly as they were written. Names "plugin:<group>|<command>" are the
// framework's own commands (framework_commands.h); every other name goes to the application's
// command handler.
//
// Why two ways: the window's thread copies and converts each script message whole, several times
// over, at a cost that grows with its length; the body of a request of the page's own scheme
// reaches it in one copy and is read on the bridge's thread. Answers do not take that way back:
// WebKit reads a scheme's response in small blocks, each a message of its own to the page, which
// costs the window's thread more than an answer in pieces of script text. Reading a call
// (parsing, refusing) happens on a thread of the bridge's own; only running the call comes back
// to the window's thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "commands/command_answer.h"
#include "commands/save_download.h"
#include "core/bounded_json.h"
#include "window/engine.h"
#include "window/framework_commands.h"

namespace quorvane::window {

inline constexpr std::string_view kBridgeHandlerName = "quorvane";

// The answers to a call that does not come from the application's page, and to one that cannot
// be read as a call.
inline constexpr std::string_view kNotOwnPageMessage =
    "Commands are answered only for the application's own page.";
inline constexpr std::string_view kUnreadableMessage = "The command message could not be read.";

// The caller key's length in hexadecimal digits (new_caller_key).
inline constexpr std::size_t kCallerKeyLength = 64;
// The longest call sent as a script message, in characters; a longer one is posted.
inline constexpr std::size_t kMessageCallLength = std::size_t{64} << 10;
// The longest message the backend turns into text (a call with its key); a longer one is refused
// by its length alone.
inline constexpr std::size_t kMaxMessageLength = kCallerKeyLength + kMessageCallLength;
// The longest piece of an answer, in characters.
inline constexpr std::size_t kMessagePieceLength = std::size_t{1} << 20;

// Where the page posts the pieces of a long call, and the header that carries the caller key.
inline constexpr std::string_view kCallPath = "/__quorvane/call";
inline constexpr std::string_view kCallerKeyHeader = "Quorvane-Caller-Key";
// The longest piece of a posted call, in characters (UTF-16 units, as the script counts them).
inline constexpr std::size_t kPostedPieceLength = std::size_t{4} << 20;
// The longest body of a posted piece, in bytes: each character of the piece takes at most three
// in UTF-8, and the kind and call number a few more. A longer one is refused unread.
inline constexpr std::size_t kMaxPostedBodyLength = 3 * kPostedPieceLength + 32;
// How many long calls of one page may be arriving at once; the script sends far fewer, and the
// bound caps the memory they hold.
inline constexpr std::size_t kMaxCallsInPieces = 4;

// The longest call: the largest valid save_download, its whole file in Base64 and room for the
// rest (the name, the file name, the members' names). A longer one is refused unread.
[[nodiscard]] constexpr std::size_t base64_length(std::size_t bytes) { return (bytes + 2) / 3 * 4; }
inline constexpr std::size_t kCallEnvelopeRoom = 64 * 1024;
inline constexpr std::size_t kMaxCallLength =
    base64_length(commands::kMaxDownloadBytes) + kCallEnvelopeRoom;

// The shape of a call the bridge reads; a message past any bound is refused with
// kUnreadableMessage as soon as the reader reaches the bound. The page's calls are small: the
// deepest (an API request's header pair) is five levels down, the widest object is an API
// request of four members, the widest array its few header pairs, and a body travels as one
// Base64 string. The bounds cap what one message can cost the reader.
inline constexpr bounded_json::Bounds kMessageBounds{
    .depth = 16,  // the call's own object included
    .object_members = 1000,
    .array_elements = 10000,
    .values = 100000,
};

// Reads the body of a posted request when it is at most `limit` bytes long, reading no more than
// limit + 1 of it; nullopt for a longer body or one that cannot be read. Called once, on the
// bridge's reader thread.
using BodyReader = std::move_only_function<std::optional<std::string>(std::size_t limit)>;

// Delivers one answer text to the page. The bridge calls it exactly once per call, possibly
// from another thread; the backend takes the answer back to its own loop.
using ReplySink = std::move_only_function<void(std::string answer_text)>;

// The answer as the page receives it. Takes the answer over and releases it before returning,
// so a large answer is not held twice while the text travels on.
[[nodiscard]] std::string encode_answer(commands::CommandAnswer answer);

// A fresh random key for one run, or "" when the random source fails (every call is then
// refused). The message handler is reachable from any document in the view, and the view's URI
// names our page as soon as a navigation to it starts; only the injected script knows the key,
// and the backend injects it into the application's own page alone, so the key is what ties a
// call to that page.
[[nodiscard]] std::string new_caller_key();

// The script injected at document start, before the page's own scripts.
[[nodiscard]] std::string bridge_script(std::string_view caller_key);

// Where the bridge's work runs. Tasks given to `to_reader` run one at a time in the order given,
// away from the window's thread; tasks given to `to_window` run on the window's thread. Both run
// the task at once when not given (tests, fuzzing).
using BridgeTask = std::move_only_function<void()>;
struct Handover {
  std::function<void(BridgeTask)> to_reader;
  std::function<void(BridgeTask)> to_window;
};

class Bridge {
 public:
  Bridge(CommandHandler handler, FrameworkCommands& framework, std::string caller_key,
         Handover handover = {});

  [[nodiscard]] const std::string& caller_key() const { return caller_key_; }

  // One message from the document at `document_uri` in the window `window_label`, on the
  // window's thread. It only looks at the key and hands the message over.
  void handle(std::string_view document_uri, std::string_view window_label, std::string message,
              ReplySink reply);

  // One request to the page's own scheme at `path`, with the `method` and the value of the header
  // kCallerKeyHeader, from the document at `document_uri` in the window `window_label`, on the
  // window's thread. It only checks where the request comes from and what it asks for, and hands
  // the body over to be read; the answer is the response's body.
  void handle_posted(std::string_view document_uri, std::string_view window_label,
                     std::string_view method, std::string_view path, std::string_view caller_key,
                     BodyReader body, ReplySink reply);

  // Answers a message the backend would not turn into text, being longer than kMaxMessageLength.
  static void refuse_too_long(ReplySink reply);

  // A new document replaced the page of the window: what belonged to the old page (its event
  // listeners, calls it was sending in pieces, answers it had not fetched) ends with it. On the
  // window's thread.
  void page_started(std::string_view window_label);

 private:
  struct Assembly {
    std::uint64_t page = 0;
    std::string text;
    bool too_long = false;
  };
  struct KeptAnswer {
    std::string window_label;
    std::string text;
    std::size_t sent = 0;
  };

  [[nodiscard]] bool is_own_page(std::string_view document_uri, std::string_view caller_key) const;
  [[nodiscard]] std::uint64_t current_page(const std::string& window_label);
  // Reader side.
  void read_posted(const std::string& window_label, std::uint64_t page, BodyReader body,
                   ReplySink reply);
  void add_piece(const std::string& window_label, std::uint64_t page, std::uint64_t call,
                 std::string piece, bool last, ReplySink reply);
  void read_call(std::string window_label, std::uint64_t page, std::string text, ReplySink reply);
  // Window side.
  void run_call(const std::string& window_label, std::uint64_t page, std::string name, Json args,
                ReplySink reply);
  void send_answer_piece(std::string_view id_text, ReplySink& reply);
  // Any thread: a long answer is kept for its pieces to be fetched.
  ReplySink in_pieces_when_long(std::string window_label, std::uint64_t page, ReplySink reply);

  CommandHandler handler_;
  FrameworkCommands& framework_;
  std::string caller_key_;
  Handover handover_;

  // Per window and call number; the reader's alone.
  std::map<std::pair<std::string, std::uint64_t>, Assembly> assembling_;

  std::mutex mutex_;                                         // guards what follows
  std::map<std::string, std::uint64_t, std::less<>> pages_;  // per window, counts documents
  std::map<std::uint64_t, KeptAnswer> kept_answers_;
  std::uint64_t next_answer_id_ = 1;
};

}  // namespace quorvane::window
