/*
 * Carries calls from the page's script to native command handlers and their answers back as JSON
 * text. A call enters through handle or handle_shared, which check its origin and key and note the
 * page it came from. It is then parsed in a task given to to_reader and run in one given to
 * to_window, and encode_answer shapes the result for the ReplySink. Page numbers in pages_,
 * guarded by mutex_, let a framework call be dropped when its page has since been replaced. The
 * script half is a template that bridge_script completes.
 */
#include "window/bridge.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "commands/dispatcher.h"
#include "core/random.h"
#include "window/app_origin.h"

namespace quorvane::window {
namespace {

// The page's half of the protocol. It sends the key and a JSON object with "cmd" and "args", and
// expects an object whose "ok" member resolves the promise or whose "err" member rejects it,
// matching read_call and encode_answer. The length test counts UTF-16 units while read_call counts
// bytes, so a call with non-ASCII text can pass here and still be refused there. listen stores its
// handler before it calls the shell, so an event that arrives ahead of the answer finds it.
constexpr std::string_view kScript = R"js((() => {
  "use strict";
  if (window.__QUORVANE__) return;
  // Taken before any page script runs, so the page cannot change how calls travel. The page
  // extension installs the transport before this script runs; without it no call can be sent.
  const transport = window[__QUORVANE_TRANSPORT_NAME__];
  const apply = Reflect.apply;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const hasOwn = Object.prototype.hasOwnProperty;
  const then = Promise.prototype.then;
  const reject = Promise.reject.bind(Promise);
  const toText = String;
  const unreadable = __QUORVANE_UNREADABLE__;
  const maxCallLength = __QUORVANE_MAX_CALL_LENGTH__;
  const handlers = new Map();
  let nextHandler = 1;

  // Lives in this closure only: it is never part of a value that page code can reach (a toJSON
  // hook, a getter, a prototype) nor of the source text of a function the page can see.
  const callerKey = "__QUORVANE_CALLER_KEY__";

  // A call the transport could not carry is refused like one the shell could not read.
  const send = (text) =>
    typeof transport === "function"
      ? apply(then, transport(callerKey, text), [undefined, () => { throw unreadable; }])
      : reject(unreadable);

  const invoke = (cmd, args) => {
    let call;
    try {
      call = apply(stringify, JSON, [{ cmd: toText(cmd), args: args === undefined ? {} : args }]);
    } catch (error) {
      return reject(toText(error && error.message ? error.message : error));
    }
    if (typeof call !== "string" || call.length > maxCallLength) return reject(unreadable);
    return apply(then, send(call), [
      (text) => {
        const answer = apply(parse, JSON, [text]);
        if (apply(hasOwn, answer, ["ok"])) return answer.ok;
        throw answer.err;
      },
      (error) => {
        throw typeof error === "string" ? error : toText(error && error.message ? error.message : error);
      },
    ]);
  };

  const listen = (event, callback) => {
    const id = nextHandler++;
    handlers.set(id, { event, callback });
    return invoke("plugin:event|listen", { event, handler: id }).then(
      (eventId) => () => {
        handlers.delete(id);
        return invoke("plugin:event|unlisten", { event, eventId }).then(() => undefined);
      },
      (error) => {
        handlers.delete(id);
        throw error;
      },
    );
  };

  // An event reaches a handler only when it carries the name the handler listens to.
  const deliver = (id, message) => {
    const listener = handlers.get(id);
    if (!listener || !message || message.event !== listener.event) return;
    if (typeof listener.callback === "function") listener.callback(message);
  };

  const fixed = (value) => ({ value, writable: false, configurable: false, enumerable: false });
  Object.defineProperty(window, "__QUORVANE__", fixed(Object.freeze({ invoke, listen })));
  Object.defineProperty(window, "__QUORVANE_DESKTOP__", fixed(true));
  Object.defineProperty(window, "__QUORVANE_EVENT__", fixed(deliver));
})();
)js";

// Looks at every byte whatever the first difference, so the time taken tells nothing of the key.
bool keys_match(std::string_view received, std::string_view expected) {
  // The loop indexes both texts by the expected length, so unequal lengths have to leave first.
  // XOR gives non-zero bits where two bytes differ, and OR keeps them to the end.
  if (received.size() != expected.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    difference |= static_cast<unsigned char>(received[i] ^ expected[i]);
  }
  return difference == 0;
}

// With the replace handler, ill-formed UTF-8 in a string comes out as U+FFFD; the library's
// default would throw in the middle of an answer.
std::string dump_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Text that JSON writes exactly as it stands between quotes: printable ASCII without '"' or '\\'.
// Checked in blocks without an early exit so that the compiler can vectorise the scan of a
// large body.
bool is_plain_json_text(std::string_view text) {
  const auto bad = [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b > 0x7e || c == '"' || c == '\\';
  };
  constexpr std::size_t kBlock = 64;
  std::size_t i = 0;
  // A text of 100 bytes is one block of 64 and a tail of 36 for the loop below; the exit is taken
  // between blocks, not inside one.
  for (; i + kBlock <= text.size(); i += kBlock) {
    bool any = false;
    for (std::size_t k = 0; k < kBlock; ++k) any |= bad(text[i + k]);
    if (any) return false;
  }
  for (; i < text.size(); ++i) {
    if (bad(text[i])) return false;
  }
  return true;
}

}  // namespace

std::string encode_answer(commands::CommandAnswer answer) {
  if (!answer) return dump_text(Json{{"err", std::move(answer.error())}});
  // Taken over here so that the answer's memory is given back before the text leaves.
  const Json value = std::move(*answer);
  if (!value.is_object()) return dump_text(Json{{"ok", value}});

  // An object answer is written member by member into text sized once: a large string member
  // (an API body in Base64) is copied once, straight into the reply, instead of through a
  // wrapping copy of the answer and a growing dump.
  struct Member {
    std::string key;         // as JSON text
    std::string value;       // as JSON text, unless plain
    // Points into the answer held by `value`, which therefore has to stay unchanged until the
    // reply has been put together.
    std::string_view plain;  // a string written as it stands
    bool is_plain = false;
  };
  std::vector<Member> members;
  members.reserve(value.size());
  // Starts from the 9 bytes of the empty frame and adds exactly what is written later. For
  // {"a":"xy"} that is 3 for the quoted key, 1 for the colon and 4 for the quoted value, 17 in
  // all; members after the first add 1 for a comma.
  std::size_t size = std::string_view(R"({"ok":{}})").size();
  for (const auto& [key, item] : value.items()) {
    Member member;
    member.key = dump_text(Json(key));
    if (item.is_string() && is_plain_json_text(item.get_ref<const std::string&>())) {
      member.plain = item.get_ref<const std::string&>();
      member.is_plain = true;
      size += member.plain.size() + 2;
    } else {
      member.value = dump_text(item);
      size += member.value.size();
    }
    size += member.key.size() + 1 + (members.empty() ? 0 : 1);
    members.push_back(std::move(member));
  }

  std::string text;
  text.reserve(size);
  text += R"({"ok":{)";
  for (const auto& member : members) {
    if (&member != &members.front()) text += ',';
    text += member.key;
    text += ':';
    if (member.is_plain) {
      text += '"';
      text += member.plain;
      text += '"';
    } else {
      text += member.value;
    }
  }
  text += "}}";
  return text;
}

// Gives 64 hexadecimal digits for 32 random bytes, or an empty string when no random bytes could
// be had. A Bridge holding an empty key refuses every call.
std::string new_caller_key() {
  std::array<std::byte, 32> bytes{};
  if (!fill_random(bytes)) return {};
  constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (const std::byte b : bytes) {
    key.push_back(kHex[std::to_integer<unsigned>(b) >> 4]);
    key.push_back(kHex[std::to_integer<unsigned>(b) & 0xF]);
  }
  return key;
}

std::string bridge_script(std::string_view caller_key) {
  std::string script(kScript);
  const auto fill = [&script](std::string_view placeholder, std::string_view text) {
    // Replaces the first occurrence, so a placeholder may stand just once in the script. One that
    // is missing makes find return npos, and replace then throws std::out_of_range.
    script.replace(script.find(placeholder), placeholder.size(), text);
  };
  // Names and sentences are held once, on this side, and enter the script as string literals.
  const auto literal = [](std::string_view text) { return dump_text(Json(std::string(text))); };
  fill("__QUORVANE_TRANSPORT_NAME__", literal(kTransportName));
  fill("__QUORVANE_UNREADABLE__", literal(kUnreadableMessage));
  fill("__QUORVANE_MAX_CALL_LENGTH__", std::to_string(kMaxCallLength));
  // Goes in without quoting, because the script already has quotes around this placeholder; the
  // hexadecimal digits of new_caller_key need no escaping.
  fill("__QUORVANE_CALLER_KEY__", caller_key);
  return script;
}

Bridge::Bridge(CommandHandler handler, FrameworkCommands& framework, std::string caller_key,
               Handover handover)
    : handler_(std::move(handler)),
      framework_(framework),
      caller_key_(std::move(caller_key)),
      handover_(std::move(handover)) {
  // Without a handover the tasks run inside the call that creates them, so parsing and dispatch
  // are done before handle returns.
  const auto at_once = [](BridgeTask task) { task(); };
  if (!handover_.to_reader) handover_.to_reader = at_once;
  if (!handover_.to_window) handover_.to_window = at_once;
}

void Bridge::refuse_unreadable(ReplySink reply) {
  reply(encode_answer(std::unexpected(std::string(kUnreadableMessage))));
}

// The empty-key test matters because keys_match finds two empty strings equal, which would let a
// call without a key through.
bool Bridge::is_own_page(std::string_view document_uri, std::string_view caller_key) const {
  return is_internal_document(document_uri) && !caller_key_.empty() &&
         keys_match(caller_key, caller_key_);
}

void Bridge::handle(std::string_view document_uri, std::string_view window_label,
                    std::string message, ReplySink reply) {
  // The message is the key followed directly by the JSON text. A message shorter than the key
  // gives a shorter view and fails the length test, so the erase below runs just on messages that
  // begin with the whole key.
  if (!is_own_page(document_uri, std::string_view(message).substr(0, caller_key_.size()))) {
    reply(encode_answer(std::unexpected(std::string(kNotOwnPageMessage))));
    return;
  }
  std::string label(window_label);
  // The page number is taken now, before the call waits in a queue, so that run_call can tell
  // whether the page has changed meanwhile. The task also captures `this`, so the Bridge has to
  // outlive the tasks it hands over.
  const std::uint64_t page = current_page(label);
  message.erase(0, caller_key_.size());
  handover_.to_reader([this, label = std::move(label), page, text = std::move(message),
                       reply = std::move(reply)]() mutable {
    read_call(std::move(label), page, std::move(text), std::move(reply));
  });
}

void Bridge::handle_shared(std::string_view document_uri, std::string_view window_label,
                           std::string_view caller_key, BodyReader body, ReplySink reply) {
  if (!is_own_page(document_uri, caller_key)) {
    reply(encode_answer(std::unexpected(std::string(kNotOwnPageMessage))));
    return;
  }
  std::string label(window_label);
  const std::uint64_t page = current_page(label);
  // The body is not read here but in the reader task, after the key has been accepted; a refused
  // call never has its body read.
  handover_.to_reader([this, label = std::move(label), page, body = std::move(body),
                       reply = std::move(reply)]() mutable {
    read_shared(label, page, std::move(body), std::move(reply));
  });
}

void Bridge::page_started(std::string_view window_label) {
  std::string label(window_label);
  {
    const std::lock_guard lock(mutex_);
    // The number rises before end_page runs, so a framework call of the old page that comes up
    // from then on is refused. The lock ends first, which keeps the framework's code from running
    // under mutex_.
    ++pages_[label];
  }
  framework_.end_page(label);
}

std::uint64_t Bridge::current_page(const std::string& window_label) {
  const std::lock_guard lock(mutex_);
  // A label not seen before is inserted with page 0, so even this lookup can change the map and
  // needs the lock.
  return pages_[window_label];
}

void Bridge::read_shared(const std::string& window_label, std::uint64_t page, BodyReader body,
                         ReplySink reply) {
  std::optional<std::string> text = body(kMaxCallLength);
  // Drops the reader, and whatever it holds on to, before the text is parsed.
  body = nullptr;
  if (!text) {
    reply(encode_answer(std::unexpected(std::string(kUnreadableMessage))));
    return;
  }
  read_call(window_label, page, std::move(*text), std::move(reply));
}

void Bridge::read_call(std::string window_label, std::uint64_t page, std::string text,
                       ReplySink reply) {
  std::optional<Json> call;
  // The size is tested here because handle passes its message on unmeasured. An oversized text
  // skips the parser and leaves `call` empty, so it gets the same refusal as malformed JSON.
  if (text.size() <= kMaxCallLength) call = bounded_json::parse(text, kMessageBounds);
  // Swapping with an empty string gives the buffer back, where clear() could keep its capacity;
  // the parsed call no longer needs the text.
  std::string().swap(text);
  if (!call || !call->is_object() || !call->contains("cmd") || !(*call)["cmd"].is_string()) {
    reply(encode_answer(std::unexpected(std::string(kUnreadableMessage))));
    return;
  }
  std::string name = std::move((*call)["cmd"].get_ref<std::string&>());
  Json args = Json::object();
  // A call without "args" runs with an empty object, while one that has it passes on its value of
  // whatever JSON type.
  if (const auto it = call->find("args"); it != call->end()) args = std::move(*it);
  call.reset();
  handover_.to_window([this, window_label = std::move(window_label), page, name = std::move(name),
                       args = std::move(args), reply = std::move(reply)]() mutable {
    run_call(window_label, page, std::move(name), std::move(args), std::move(reply));
  });
}

void Bridge::run_call(const std::string& window_label, std::uint64_t page, std::string name,
                      Json args, ReplySink reply) {
  // The page test covers framework commands alone; a call for handler_ still runs after its page
  // has gone.
  if (is_framework_command(name)) {
    // A framework call from a page that is gone would leave it listeners on the next page.
    if (current_page(window_label) != page) {
      reply(encode_answer(std::unexpected(std::string(kNotOwnPageMessage))));
      return;
    }
    framework_.invoke(
        window_label, name, args,
        commands::Responder([reply = std::move(reply)](commands::CommandAnswer answer) mutable {
          reply(encode_answer(std::move(answer)));
        }));
    return;
  }

  commands::Responder responder([reply = std::move(reply)](commands::CommandAnswer answer) mutable {
    reply(encode_answer(std::move(answer)));
  });
  // With no handler set, the responder is untouched and the call is answered as an unknown
  // command. The pending() test below keeps a handler that answered yet returned false from
  // causing a second reply.
  const bool handled = handler_ && handler_(name, std::move(args), std::move(responder));
  // A handler that does not know the name leaves the responder to us.
  if (!handled && responder.pending()) {
    std::move(responder).answer(std::unexpected(commands::unknown_command_message(name)));
  }
}

}  // namespace quorvane::window
