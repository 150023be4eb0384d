#pragma once
// The command bridge between the page and the shell.
//
// The page posts one text per call to the script message handler kBridgeHandlerName: the caller
// key followed directly by the JSON text {"cmd": <name>, "args": <object>}. It receives one JSON
// text back: {"ok": <answer>} or {"err": "<sentence>"}. The injected script (bridge_script) turns
// that into a resolved or a rejected promise; answers travel as text so the page reads them exactly
// as they were written. Names "plugin:<group>|<command>" are the framework's own commands
// (framework_commands.h); every other name goes to the application's command handler.
#include <functional>
#include <string>
#include <string_view>

#include "commands/command_answer.h"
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

// The shape of a call the bridge reads; a message past any bound is refused with
// kUnreadableMessage as soon as the reader reaches the bound. The page's calls are small: the
// deepest (an API request's header pair) is five levels down, the widest object is an API
// request of four members, the widest array its few header pairs, and a body travels as one
// Base64 string. The window's thread reads every message, so the bounds also cap what one
// message can cost it.
inline constexpr bounded_json::Bounds kMessageBounds{
    .depth = 16,  // the call's own object included
    .object_members = 1000,
    .array_elements = 10000,
    .values = 100000,
};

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

class Bridge {
 public:
  Bridge(CommandHandler handler, FrameworkCommands& framework, std::string caller_key);

  [[nodiscard]] const std::string& caller_key() const { return caller_key_; }

  // One call from the document at `document_uri` in the window `window_label`.
  void handle(std::string_view document_uri, std::string_view window_label,
              std::string_view message, ReplySink reply);

 private:
  CommandHandler handler_;
  FrameworkCommands& framework_;
  std::string caller_key_;
};

}  // namespace quorvane::window
