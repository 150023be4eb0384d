#pragma once
// The command bridge between the page and the shell.
//
// The page's calls come through the page channel (page_channel.h), each with the caller key:
// a short one as a message, the key followed directly by {"cmd": <name>, "args": <object>}; a
// longer one (past kInlineTextLength) as a shared file the bridge reads on its own thread. Each
// call receives one JSON text back: {"ok": <answer>} or {"err": "<sentence>"}; the injected
// script (bridge_script) turns it into a resolved or a rejected promise. Answers travel as text
// so the page reads them exactly as they were written. Names "plugin:<group>|<command>" are the
// framework's own commands (framework_commands.h); every other name goes to the application's
// command handler.
//
// The window's thread only checks where a call comes from and hands it over: reading it
// (parsing, refusing) happens on a thread of the bridge's own, and only running the call comes
// back to the window's thread.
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
#include "window/page_channel.h"

namespace quorvane::window {

// The answers to a call that does not come from the application's page, and to one that cannot
// be read as a call.
inline constexpr std::string_view kNotOwnPageMessage =
    "Commands are answered only for the application's own page.";
inline constexpr std::string_view kUnreadableMessage = "The command message could not be read.";

// The caller key's length in hexadecimal digits (new_caller_key).
inline constexpr std::size_t kCallerKeyLength = 64;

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

// Reads the text of a call sent as a shared file when it is at most `limit` bytes long; nullopt
// for a longer one or one that cannot be read. Called once, on the bridge's reader thread.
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

  // One call sent as a shared file, with its caller key, from the document at `document_uri` in
  // the window `window_label`, on the window's thread. It only checks where the call comes from
  // and hands the file over to be read.
  void handle_shared(std::string_view document_uri, std::string_view window_label,
                     std::string_view caller_key, BodyReader body, ReplySink reply);

  // Answers a message that is not a call of the page channel's form.
  static void refuse_unreadable(ReplySink reply);

  // A new document replaced the page of the window: what belonged to the old page (its event
  // listeners, calls of it still arriving) ends with it. On the window's thread.
  void page_started(std::string_view window_label);

 private:
  [[nodiscard]] bool is_own_page(std::string_view document_uri, std::string_view caller_key) const;
  [[nodiscard]] std::uint64_t current_page(const std::string& window_label);
  // Reader side.
  void read_shared(const std::string& window_label, std::uint64_t page, BodyReader body,
                   ReplySink reply);
  void read_call(std::string window_label, std::uint64_t page, std::string text, ReplySink reply);
  // Window side.
  void run_call(const std::string& window_label, std::uint64_t page, std::string name, Json args,
                ReplySink reply);

  CommandHandler handler_;
  FrameworkCommands& framework_;
  std::string caller_key_;
  Handover handover_;

  std::mutex mutex_;                                         // guards what follows
  std::map<std::string, std::uint64_t, std::less<>> pages_;  // per window, counts documents
};

}  // namespace quorvane::window
