// Loaded by WebKit into the web process of the application's view. Installs the page channel's
// transport (window/page_channel.h) on the window of each document's main frame, before any
// script of the document runs, and carries each call to the window and its answer back through
// window/PageCalls, which bounds the shared files on their way each way and learns of every
// message the engine loses.
#include <gio/gunixfdlist.h>
#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "../owned_bytes.h"
#include "core/shared_text.h"
#include "window/page_calls.h"
#include "window/page_channel.h"

namespace {

using quorvane::read_shared_text;
using quorvane::share_text;
using quorvane::window::kAnswerMessage;
using quorvane::window::kCallMessage;
using quorvane::window::kFenceMessage;
using quorvane::window::kInlineTextLength;
using quorvane::window::kTransportName;
using quorvane::window::PageCalls;

WebKitWebExtension* the_extension = nullptr;

void call_function(JSCValue* function, JSCValue* value) {
  JSCValue* result = value ? jsc_value_function_call(function, JSC_TYPE_VALUE, value, G_TYPE_NONE)
                           : jsc_value_function_call(function, G_TYPE_NONE);
  if (result) g_object_unref(result);
}

// Settles the page's promise of one call: resolves it with the answer's text, or rejects it.
class PagePromise {
 public:
  PagePromise(JSCValue* resolve, JSCValue* reject)
      : resolve_(JSC_VALUE(g_object_ref(resolve))), reject_(JSC_VALUE(g_object_ref(reject))) {}
  PagePromise(PagePromise&& other) noexcept
      : resolve_(std::exchange(other.resolve_, nullptr)),
        reject_(std::exchange(other.reject_, nullptr)) {}
  PagePromise& operator=(PagePromise&&) = delete;
  ~PagePromise() {
    if (resolve_) g_object_unref(resolve_);
    if (reject_) g_object_unref(reject_);
  }

  void operator()(std::optional<std::string> answer) const {
    if (!answer) {
      call_function(reject_, nullptr);
      return;
    }
    GBytes* bytes = quorvane::platform::bytes_taking(std::move(*answer));
    JSCValue* value = jsc_value_new_string_from_bytes(jsc_value_get_context(resolve_), bytes);
    g_bytes_unref(bytes);
    call_function(resolve_, value);
    g_object_unref(value);
  }

 private:
  JSCValue* resolve_;
  JSCValue* reject_;
};

// A text passed in a file: the one descriptor of the message's list, read where it is (the
// message closes it), so reading takes no descriptor of its own.
std::optional<std::string> file_text(WebKitUserMessage* message) {
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  if (!fds || g_unix_fd_list_get_length(fds) != 1) return std::nullopt;
  const int fd = g_unix_fd_list_peek_fds(fds, nullptr)[0];
  if (fd < 0) return std::nullopt;
  return read_shared_text(fd, std::numeric_limits<std::size_t>::max());
}

// The text of a reply: in its string parameter or in the file passed with it.
std::optional<std::string> reply_text(WebKitUserMessage* reply) {
  if (webkit_user_message_get_fd_list(reply)) return file_text(reply);
  GVariant* parameters = webkit_user_message_get_parameters(reply);
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) return std::nullopt;
  gsize length = 0;
  const char* text = g_variant_get_string(parameters, &length);
  return std::string(text, length);
}

std::optional<std::uint64_t> reply_number(WebKitUserMessage* reply) {
  GVariant* parameters = reply ? webkit_user_message_get_parameters(reply) : nullptr;
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_UINT64)) return std::nullopt;
  return g_variant_get_uint64(parameters);
}

// The message that carries one call, or null when it cannot be made. A string parameter ends at
// its first NUL byte and must be UTF-8: a text that is not would arrive changed (a call cut short
// at a NUL can read as another, valid one), so it is not sent that way. A text in a file arrives
// as it is, and the bridge's reader refuses what is not JSON.
WebKitUserMessage* call_message(std::uint64_t id, std::string_view key, std::string_view text) {
  const std::string name(kCallMessage);
  const std::string caller_key(key);
  if (text.size() <= kInlineTextLength) {
    const std::string terminated(text);
    return webkit_user_message_new(
        name.c_str(), g_variant_new("(tss)", guint64{id}, caller_key.c_str(), terminated.c_str()));
  }
  const int fd = share_text(text);
  if (fd < 0) return nullptr;
  GUnixFDList* fds = g_unix_fd_list_new_from_array(&fd, 1);  // takes the descriptor
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
      name.c_str(), g_variant_new("(tss)", guint64{id}, caller_key.c_str(), ""), fds);
  g_object_unref(fds);
  return message;
}

PageCalls* the_calls = nullptr;

// The id of a message, carried to its reply.
gpointer id_data(std::uint64_t id) { return new std::uint64_t(id); }
std::uint64_t take_id(gpointer data) {
  const std::unique_ptr<std::uint64_t> id(static_cast<std::uint64_t*>(data));
  return *id;
}

// The reply to a message, or null when the send failed.
WebKitUserMessage* finish_reply(GObject* page, GAsyncResult* result) {
  return webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, nullptr);
}

void on_call_reply(GObject* page, GAsyncResult* result, gpointer data) {
  const std::uint64_t id = take_id(data);
  WebKitUserMessage* reply = finish_reply(page, result);
  PageCalls::CallReply answer;
  if (const auto ticket = reply_number(reply)) {
    answer = PageCalls::Ticket{*ticket};
  } else if (reply) {
    if (auto text = reply_text(reply)) answer = std::move(*text);
  }
  if (reply) g_object_unref(reply);
  the_calls->call_replied(id, std::move(answer));
}

void on_fetched(GObject* page, GAsyncResult* result, gpointer data) {
  const std::uint64_t id = take_id(data);
  WebKitUserMessage* reply = finish_reply(page, result);
  std::optional<std::string> answer = reply ? file_text(reply) : std::nullopt;
  // Read: the file closes with the reply.
  if (reply) g_object_unref(reply);
  the_calls->fetch_replied(id, std::move(answer));
}

void on_fence_reply(GObject* page, GAsyncResult* result, gpointer data) {
  const std::uint64_t id = take_id(data);
  WebKitUserMessage* reply = finish_reply(page, result);
  const auto last_call_received = reply_number(reply);
  if (reply) g_object_unref(reply);
  the_calls->fence_replied(id, last_call_received);
}

// Carries the messages of the page channel through WebKit.
class EngineLink final : public PageCalls::Link {
 public:
  bool send_call(std::uint64_t page, std::uint64_t id, std::string_view key,
                 std::string_view text) override {
    WebKitWebPage* web_page = webkit_web_extension_get_page(the_extension, page);
    WebKitUserMessage* message = web_page ? call_message(id, key, text) : nullptr;
    if (!message) return false;
    webkit_web_page_send_message_to_view(web_page, message, nullptr, on_call_reply, id_data(id));
    return true;
  }

  bool send_fetch(std::uint64_t page, std::uint64_t id, std::uint64_t ticket) override {
    return send(page, kAnswerMessage, g_variant_new_uint64(ticket), on_fetched, id);
  }

  bool send_fence(std::uint64_t page, std::uint64_t id) override {
    return send(page, kFenceMessage, nullptr, on_fence_reply, id);
  }

 private:
  static bool send(std::uint64_t page, std::string_view name, GVariant* parameters,
                   GAsyncReadyCallback on_reply, std::uint64_t id) {
    WebKitWebPage* web_page = webkit_web_extension_get_page(the_extension, page);
    if (!web_page) {
      if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
      return false;
    }
    const std::string message_name(name);
    webkit_web_page_send_message_to_view(web_page,
                                         webkit_user_message_new(message_name.c_str(), parameters),
                                         nullptr, on_reply, id_data(id));
    return true;
  }
};

// The transport's native half: (key, text, resolve, reject). Calls leave in the order given.
void send_call(JSCValue* key, JSCValue* text, JSCValue* resolve, JSCValue* reject,
               gpointer page_id) {
  PagePromise promise(resolve, reject);
  if (!jsc_value_is_string(key) || !jsc_value_is_string(text)) {
    promise(std::nullopt);
    return;
  }
  char* key_text = jsc_value_to_string(key);
  std::string caller_key(key_text ? key_text : "");
  g_free(key_text);
  GBytes* bytes = jsc_value_to_string_as_bytes(text);
  gsize length = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &length));
  PageCalls::Text call_text{std::string_view(data ? data : "", length),
                            std::shared_ptr<const void>(bytes, [](const void* owned) {
                              g_bytes_unref(static_cast<GBytes*>(const_cast<void*>(owned)));
                            })};
  if (!g_utf8_validate(caller_key.c_str(), -1, nullptr) ||
      (call_text.view.size() <= kInlineTextLength &&
       !g_utf8_validate(call_text.view.data(), static_cast<gssize>(call_text.view.size()),
                        nullptr))) {
    promise(std::nullopt);
    return;
  }
  the_calls->add(*static_cast<guint64*>(page_id), std::move(caller_key), std::move(call_text),
                 std::move(promise));
}

// Runs before the document's own scripts: the page's bridge script finds the transport in place,
// and nothing the page changes later (Promise, Object.defineProperty) reaches it.
constexpr const char* kInstall = R"js((native, name) => {
  const PromiseOf = Promise;
  Object.defineProperty(window, name, {
    value: (key, text) => new PromiseOf((resolve, reject) => native(key, text, resolve, reject)),
  });
})js";

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  auto* page_id = new guint64(webkit_web_page_get_id(page));
  JSCValue* native = jsc_value_new_function(
      context, nullptr, G_CALLBACK(send_call), page_id,
      [](gpointer id) { delete static_cast<guint64*>(id); }, G_TYPE_NONE, 4, JSC_TYPE_VALUE,
      JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
  JSCValue* install = jsc_context_evaluate(context, kInstall, -1);
  const std::string name(kTransportName);
  JSCValue* done = jsc_value_function_call(install, JSC_TYPE_VALUE, native, G_TYPE_STRING,
                                           name.c_str(), G_TYPE_NONE);
  if (done) g_object_unref(done);
  g_object_unref(install);
  g_object_unref(native);
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  the_extension = extension;
  static EngineLink link;
  // Message ids start where no earlier web process's could be mistaken for this one's.
  const std::uint64_t first_id = (std::uint64_t{g_random_int()} << 31 ^ g_random_int()) | 1;
  static PageCalls calls(link, first_id);
  the_calls = &calls;
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
}
