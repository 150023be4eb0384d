#include "window/bridge.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "commands/dispatcher.h"
#include "core/random.h"
#include "window/app_origin.h"

namespace quorvane::window {
namespace {

constexpr std::string_view kScript = R"js((() => {
  "use strict";
  if (window.__QUORVANE__) return;
  // Taken before any page script runs, so the page cannot change how calls travel.
  const handler = window.webkit.messageHandlers[__QUORVANE_HANDLER_NAME__];
  const post = handler.postMessage;
  const apply = Reflect.apply;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const hasOwn = Object.prototype.hasOwnProperty;
  const slice = String.prototype.slice;
  const charCodeAt = String.prototype.charCodeAt;
  const join = Array.prototype.join;
  const push = Array.prototype.push;
  const then = Promise.prototype.then;
  const toText = String;
  const fetchUrl = window.fetch;
  const responseText = Response.prototype.text;
  const unreadable = __QUORVANE_UNREADABLE__;
  const messageCallLength = __QUORVANE_MESSAGE_CALL_LENGTH__;
  const postedPieceLength = __QUORVANE_POSTED_PIECE_LENGTH__;
  const maxCallLength = __QUORVANE_MAX_CALL_LENGTH__;
  const callPath = __QUORVANE_CALL_PATH__;
  const keyHeader = __QUORVANE_KEY_HEADER__;
  const handlers = new Map();
  let nextHandler = 1;
  let nextLongCall = 1;

  // Lives in this closure only: it is never part of a value that page code can reach (a toJSON
  // hook, a getter, a prototype) nor of the source text of a function the page can see.
  const callerKey = "__QUORVANE_CALLER_KEY__";
  const taken = __QUORVANE_TAKEN__;

  const send = (text) => apply(post, handler, [callerKey + text]);

  // Objects without a prototype: fetch reads its options with the page's getters in reach
  // otherwise, and a getter would see the key.
  const postPiece = (body) => {
    const headers = { __proto__: null, [keyHeader]: callerKey };
    const request = { __proto__: null, method: "POST", headers, body, cache: "no-store" };
    return apply(then, apply(fetchUrl, window, [callPath, request]), [
      (response) => apply(responseText, response, []),
    ]);
  };

  // A long call is posted piece by piece, each once the one before it is taken; the answer comes
  // to the last one. A piece never ends between the two halves of a surrogate pair, so that each
  // is text on its own.
  const sendCall = async (call) => {
    if (call.length <= messageCallLength) return send(call);
    const number = nextLongCall++;
    for (let at = 0; ; ) {
      let end = at + postedPieceLength < call.length ? at + postedPieceLength : call.length;
      const last = apply(charCodeAt, call, [end - 1]);
      if (end < call.length && last >= 0xd800 && last <= 0xdbff) end -= 1;
      const piece = apply(slice, call, [at, end]);
      at = end;
      const kind = at === call.length ? "." : "+";
      const answer = await postPiece(kind + number + ":" + piece);
      // A piece that is not taken ends the call with its refusal.
      if (kind === "." || answer !== taken) return answer;
    }
  };

  // A long answer is fetched piece by piece.
  const receive = async (text) => {
    if (typeof text !== "string" || text[0] !== "#") return text;
    const request = "<" + apply(slice, text, [1]);
    const pieces = [];
    for (;;) {
      const piece = await send(request);
      if (typeof piece !== "string" || (piece[0] !== "+" && piece[0] !== ".")) throw unreadable;
      apply(push, pieces, [apply(slice, piece, [1])]);
      if (piece[0] === ".") return apply(join, pieces, [""]);
    }
  };

  const invoke = (cmd, args) => {
    let call;
    try {
      call = apply(stringify, JSON, [{ cmd: toText(cmd), args: args === undefined ? {} : args }]);
    } catch (error) {
      return Promise.reject(toText(error && error.message ? error.message : error));
    }
    if (typeof call !== "string" || call.length > maxCallLength) return Promise.reject(unreadable);
    return apply(then, apply(then, sendCall(call), [receive]), [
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
  if (received.size() != expected.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    difference |= static_cast<unsigned char>(received[i] ^ expected[i]);
  }
  return difference == 0;
}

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

// The start of a posted piece: "+" (a piece before the last) or "." (the last), then the call's
// number and ":".
struct PostedHead {
  bool last = false;
  std::uint64_t call = 0;
  std::size_t length = 0;
};

std::optional<PostedHead> posted_head(std::string_view body) {
  if (body.empty() || (body[0] != '+' && body[0] != '.')) return std::nullopt;
  PostedHead head;
  head.last = body[0] == '.';
  const char* const digits = body.data() + 1;
  const char* const end = body.data() + body.size();
  const auto [after, error] = std::from_chars(digits, end, head.call);
  if (error != std::errc() || after == end || *after != ':') return std::nullopt;
  head.length = static_cast<std::size_t>(after - body.data()) + 1;
  return head;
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
    std::string_view plain;  // a string written as it stands
    bool is_plain = false;
  };
  std::vector<Member> members;
  members.reserve(value.size());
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
    script.replace(script.find(placeholder), placeholder.size(), text);
  };
  // Names and sentences are held once, on this side, and enter the script as string literals.
  const auto literal = [](std::string_view text) { return dump_text(Json(std::string(text))); };
  fill("__QUORVANE_HANDLER_NAME__", literal(kBridgeHandlerName));
  fill("__QUORVANE_UNREADABLE__", literal(kUnreadableMessage));
  fill("__QUORVANE_MESSAGE_CALL_LENGTH__", std::to_string(kMessageCallLength));
  fill("__QUORVANE_POSTED_PIECE_LENGTH__", std::to_string(kPostedPieceLength));
  fill("__QUORVANE_MAX_CALL_LENGTH__", std::to_string(kMaxCallLength));
  fill("__QUORVANE_CALL_PATH__", literal(kCallPath));
  fill("__QUORVANE_KEY_HEADER__", literal(kCallerKeyHeader));
  fill("__QUORVANE_CALLER_KEY__", caller_key);
  fill("__QUORVANE_TAKEN__", literal(encode_answer(Json(nullptr))));
  return script;
}

Bridge::Bridge(CommandHandler handler, FrameworkCommands& framework, std::string caller_key,
               Handover handover)
    : handler_(std::move(handler)),
      framework_(framework),
      caller_key_(std::move(caller_key)),
      handover_(std::move(handover)) {
  const auto at_once = [](BridgeTask task) { task(); };
  if (!handover_.to_reader) handover_.to_reader = at_once;
  if (!handover_.to_window) handover_.to_window = at_once;
}

void Bridge::refuse_too_long(ReplySink reply) {
  reply(encode_answer(std::unexpected(std::string(kUnreadableMessage))));
}

bool Bridge::is_own_page(std::string_view document_uri, std::string_view caller_key) const {
  return is_internal_document(document_uri) && !caller_key_.empty() &&
         keys_match(caller_key, caller_key_);
}

void Bridge::handle(std::string_view document_uri, std::string_view window_label,
                    std::string message, ReplySink reply) {
  if (!is_own_page(document_uri, std::string_view(message).substr(0, caller_key_.size()))) {
    reply(encode_answer(std::unexpected(std::string(kNotOwnPageMessage))));
    return;
  }
  const std::string_view body = std::string_view(message).substr(caller_key_.size());
  if (body.starts_with('<')) {
    send_answer_piece(body.substr(1), reply);
    return;
  }
  std::string label(window_label);
  const std::uint64_t page = current_page(label);
  reply = in_pieces_when_long(label, page, std::move(reply));
  message.erase(0, caller_key_.size());
  handover_.to_reader([this, label = std::move(label), page, text = std::move(message),
                       reply = std::move(reply)]() mutable {
    read_call(std::move(label), page, std::move(text), std::move(reply));
  });
}

void Bridge::handle_posted(std::string_view document_uri, std::string_view window_label,
                           std::string_view method, std::string_view path,
                           std::string_view caller_key, BodyReader body, ReplySink reply) {
  if (!is_own_page(document_uri, caller_key)) {
    reply(encode_answer(std::unexpected(std::string(kNotOwnPageMessage))));
    return;
  }
  if (method != "POST" || path != kCallPath) {
    reply(encode_answer(std::unexpected(std::string(kUnreadableMessage))));
    return;
  }
  std::string label(window_label);
  const std::uint64_t page = current_page(label);
  reply = in_pieces_when_long(label, page, std::move(reply));
  handover_.to_reader([this, label = std::move(label), page, body = std::move(body),
                       reply = std::move(reply)]() mutable {
    read_posted(label, page, std::move(body), std::move(reply));
  });
}

void Bridge::page_started(std::string_view window_label) {
  std::string label(window_label);
  {
    const std::lock_guard lock(mutex_);
    ++pages_[label];
    std::erase_if(kept_answers_,
                  [&](const auto& entry) { return entry.second.window_label == label; });
  }
  framework_.end_page(label);
  handover_.to_reader([this, label = std::move(label)] {
    std::erase_if(assembling_, [&](const auto& entry) { return entry.first.first == label; });
  });
}

std::uint64_t Bridge::current_page(const std::string& window_label) {
  const std::lock_guard lock(mutex_);
  return pages_[window_label];
}

void Bridge::read_posted(const std::string& window_label, std::uint64_t page, BodyReader body,
                         ReplySink reply) {
  std::optional<std::string> text = body(kMaxPostedBodyLength);
  body = nullptr;
  const auto head = text ? posted_head(*text) : std::nullopt;
  if (!head) {
    reply(encode_answer(std::unexpected(std::string(kUnreadableMessage))));
    return;
  }
  text->erase(0, head->length);
  add_piece(window_label, page, head->call, std::move(*text), head->last, std::move(reply));
}

void Bridge::add_piece(const std::string& window_label, std::uint64_t page, std::uint64_t call,
                       std::string piece, bool last, ReplySink reply) {
  auto key = std::make_pair(window_label, call);
  auto found = assembling_.find(key);
  if (found == assembling_.end()) {
    const auto open = std::ranges::count_if(
        assembling_, [&](const auto& entry) { return entry.first.first == window_label; });
    if (static_cast<std::size_t>(open) >= kMaxCallsInPieces) {
      reply(encode_answer(std::unexpected(std::string(kUnreadableMessage))));
      return;
    }
    found = assembling_.emplace(std::move(key), Assembly{}).first;
  }
  Assembly& assembly = found->second;
  if (assembly.page != page) {
    assembly = Assembly{};
    assembly.page = page;
  }
  if (!assembly.too_long) {
    if (assembly.text.size() + piece.size() > kMaxCallLength) {
      // Past the longest call: the rest is dropped as it comes, and the call refused at its end.
      assembly.too_long = true;
      std::string().swap(assembly.text);
    } else if (assembly.text.empty()) {
      assembly.text = std::move(piece);
    } else {
      assembly.text += piece;
    }
  }
  if (!last) {
    reply(encode_answer(Json(nullptr)));
    return;
  }
  Assembly whole = std::move(assembly);
  assembling_.erase(found);
  if (whole.too_long) {
    reply(encode_answer(std::unexpected(std::string(kUnreadableMessage))));
    return;
  }
  read_call(window_label, page, std::move(whole.text), std::move(reply));
}

void Bridge::read_call(std::string window_label, std::uint64_t page, std::string text,
                       ReplySink reply) {
  std::optional<Json> call;
  if (text.size() <= kMaxCallLength) call = bounded_json::parse(text, kMessageBounds);
  std::string().swap(text);
  if (!call || !call->is_object() || !call->contains("cmd") || !(*call)["cmd"].is_string()) {
    reply(encode_answer(std::unexpected(std::string(kUnreadableMessage))));
    return;
  }
  std::string name = std::move((*call)["cmd"].get_ref<std::string&>());
  Json args = Json::object();
  if (const auto it = call->find("args"); it != call->end()) args = std::move(*it);
  call.reset();
  handover_.to_window([this, window_label = std::move(window_label), page, name = std::move(name),
                       args = std::move(args), reply = std::move(reply)]() mutable {
    run_call(window_label, page, std::move(name), std::move(args), std::move(reply));
  });
}

void Bridge::run_call(const std::string& window_label, std::uint64_t page, std::string name,
                      Json args, ReplySink reply) {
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
  const bool handled = handler_ && handler_(name, std::move(args), std::move(responder));
  // A handler that does not know the name leaves the responder to us.
  if (!handled && responder.pending()) {
    std::move(responder).answer(std::unexpected(commands::unknown_command_message(name)));
  }
}

ReplySink Bridge::in_pieces_when_long(std::string window_label, std::uint64_t page,
                                      ReplySink reply) {
  return [this, window_label = std::move(window_label), page,
          reply = std::move(reply)](std::string text) mutable {
    if (text.size() <= kMessagePieceLength) {
      reply(std::move(text));
      return;
    }
    std::uint64_t id = 0;
    {
      const std::lock_guard lock(mutex_);
      // Nobody would fetch the answer of a page that is gone.
      if (pages_[window_label] == page) {
        id = next_answer_id_++;
        kept_answers_.emplace(id, KeptAnswer{window_label, std::move(text), 0});
      }
    }
    if (id == 0) {
      reply(encode_answer(std::unexpected(std::string(kNotOwnPageMessage))));
      return;
    }
    reply("#" + std::to_string(id));
  };
}

void Bridge::send_answer_piece(std::string_view id_text, ReplySink& reply) {
  std::uint64_t id = 0;
  const auto [end, error] = std::from_chars(id_text.data(), id_text.data() + id_text.size(), id);
  std::string piece;
  {
    const std::lock_guard lock(mutex_);
    const auto it = error == std::errc() && end == id_text.data() + id_text.size()
                        ? kept_answers_.find(id)
                        : kept_answers_.end();
    if (it != kept_answers_.end()) {
      KeptAnswer& kept = it->second;
      const std::size_t length = std::min(kMessagePieceLength, kept.text.size() - kept.sent);
      const bool last = kept.sent + length == kept.text.size();
      piece.reserve(length + 1);
      piece += last ? '.' : '+';
      piece.append(kept.text, kept.sent, length);
      kept.sent += length;
      if (last) kept_answers_.erase(it);
    }
  }
  reply(piece.empty() ? std::string("!") : std::move(piece));
}

}  // namespace quorvane::window
