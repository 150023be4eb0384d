#include "window/bridge.h"

#include "commands/dispatcher.h"
#include "window/app_origin.h"

namespace quorvane::window {
namespace {

constexpr std::string_view kScript = R"js((() => {
  "use strict";
  if (window.__QUORVANE__) return;
  // Taken before any page script runs, so the page cannot change how calls travel.
  const handler = window.webkit.messageHandlers.quorvane;
  const post = handler.postMessage;
  const apply = Reflect.apply;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const hasOwn = Object.prototype.hasOwnProperty;
  const toText = String;
  const handlers = new Map();
  let nextHandler = 1;

  const invoke = (cmd, args) => {
    let message;
    try {
      message = apply(stringify, JSON, [{ cmd: toText(cmd), args: args === undefined ? {} : args }]);
    } catch (error) {
      return Promise.reject(toText(error && error.message ? error.message : error));
    }
    return apply(post, handler, [message]).then(
      (text) => {
        const answer = apply(parse, JSON, [text]);
        if (apply(hasOwn, answer, ["ok"])) return answer.ok;
        throw answer.err;
      },
      (error) => {
        throw toText(error && error.message ? error.message : error);
      },
    );
  };

  const listen = (event, callback) => {
    const id = nextHandler++;
    handlers.set(id, callback);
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

  const deliver = (id, message) => {
    const callback = handlers.get(id);
    if (typeof callback === "function") callback(message);
  };

  const fixed = (value) => ({ value, writable: false, configurable: false, enumerable: false });
  Object.defineProperty(window, "__QUORVANE__", fixed(Object.freeze({ invoke, listen })));
  Object.defineProperty(window, "__QUORVANE_DESKTOP__", fixed(true));
  Object.defineProperty(window, "__QUORVANE_EVENT__", fixed(deliver));
})();
)js";

}  // namespace

std::string encode_answer(const commands::CommandAnswer& answer) {
  const Json wrapped = answer ? Json{{"ok", *answer}} : Json{{"err", answer.error()}};
  return wrapped.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string_view bridge_script() { return kScript; }

Bridge::Bridge(CommandHandler handler, FrameworkCommands& framework)
    : handler_(std::move(handler)), framework_(framework) {}

void Bridge::handle(std::string_view document_uri, std::string_view window_label,
                    std::string_view message, ReplySink reply) {
  const auto refuse = [&](std::string text) {
    reply(encode_answer(std::unexpected(std::move(text))));
  };
  if (!is_internal_document(document_uri)) {
    refuse("Commands are answered only for the application's own page.");
    return;
  }
  Json call = Json::parse(message, nullptr, false);
  if (call.is_discarded() || !call.is_object() || !call.contains("cmd") ||
      !call["cmd"].is_string()) {
    refuse("The command message could not be read.");
    return;
  }
  const std::string name = call["cmd"].get<std::string>();
  const Json args = call.contains("args") ? call["args"] : Json::object();

  if (is_framework_command(name)) {
    framework_.invoke(
        window_label, name, args,
        commands::Responder([reply = std::move(reply)](commands::CommandAnswer answer) mutable {
          reply(encode_answer(answer));
        }));
    return;
  }

  commands::Responder responder([reply = std::move(reply)](commands::CommandAnswer answer) mutable {
    reply(encode_answer(answer));
  });
  const bool handled = handler_ && handler_(name, args, std::move(responder));
  // A handler that does not know the name leaves the responder to us.
  if (!handled && responder.pending()) {
    std::move(responder).answer(std::unexpected(commands::unknown_command_message(name)));
  }
}

}  // namespace quorvane::window
