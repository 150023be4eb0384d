// Loaded by WebKit into the web process of the application's view. Installs the page channel's
// transport (window/page_channel.h) on the window of each document's main frame, before any
// script of the document runs, and carries each call to the window and its answer back.
#include <gio/gunixfdlist.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "../owned_bytes.h"
#include "core/shared_text.h"
#include "window/page_channel.h"

namespace {

using quorvane::read_shared_text;
using quorvane::share_text;
using quorvane::window::kCallMessage;
using quorvane::window::kInlineTextLength;
using quorvane::window::kTransportName;

WebKitWebExtension* the_extension = nullptr;

// One call on its way: the page's promise settles when the window answers.
struct PendingCall {
  JSCValue* resolve;
  JSCValue* reject;
  PendingCall(JSCValue* to_resolve, JSCValue* to_reject)
      : resolve(JSC_VALUE(g_object_ref(to_resolve))), reject(JSC_VALUE(g_object_ref(to_reject))) {}
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;
  ~PendingCall() {
    g_object_unref(resolve);
    g_object_unref(reject);
  }
};

void settle(JSCValue* function, JSCValue* value) {
  JSCValue* result = value ? jsc_value_function_call(function, JSC_TYPE_VALUE, value, G_TYPE_NONE)
                           : jsc_value_function_call(function, G_TYPE_NONE);
  if (result) g_object_unref(result);
}

// The answer's text: the string parameter, or the shared file passed with the reply.
std::optional<std::string> answer_text(WebKitUserMessage* reply) {
  if (GUnixFDList* fds = webkit_user_message_get_fd_list(reply);
      fds && g_unix_fd_list_get_length(fds) == 1) {
    const int fd = g_unix_fd_list_get(fds, 0, nullptr);
    if (fd < 0) return std::nullopt;
    auto text = read_shared_text(fd, std::numeric_limits<std::size_t>::max());
    close(fd);
    return text;
  }
  GVariant* parameters = webkit_user_message_get_parameters(reply);
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) return std::nullopt;
  gsize length = 0;
  const char* text = g_variant_get_string(parameters, &length);
  return std::string(text, length);
}

void on_answer(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
  WebKitUserMessage* reply =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, nullptr);
  std::optional<std::string> text = reply ? answer_text(reply) : std::nullopt;
  if (reply) g_object_unref(reply);
  if (!text) {
    settle(call->reject, nullptr);
    return;
  }
  GBytes* bytes = quorvane::platform::bytes_taking(std::move(*text));
  JSCValue* value = jsc_value_new_string_from_bytes(jsc_value_get_context(call->resolve), bytes);
  g_bytes_unref(bytes);
  settle(call->resolve, value);
  g_object_unref(value);
}

// The message that carries one call, or null when it cannot be sent. A string parameter ends at
// its first NUL byte and must be UTF-8: a text that is not would arrive changed (a call cut short
// at a NUL can read as another, valid one), so it is not sent that way. A text in a file arrives
// as it is, and the bridge's reader refuses what is not JSON.
WebKitUserMessage* call_message(const char* key, std::string_view text) {
  const std::string name(kCallMessage);
  if (!g_utf8_validate(key, -1, nullptr)) return nullptr;
  if (text.size() <= kInlineTextLength) {
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return nullptr;
    const std::string terminated(text);
    return webkit_user_message_new(name.c_str(), g_variant_new("(ss)", key, terminated.c_str()));
  }
  const int fd = share_text(text);
  if (fd < 0) return nullptr;
  GUnixFDList* fds = g_unix_fd_list_new_from_array(&fd, 1);  // takes the descriptor
  WebKitUserMessage* message =
      webkit_user_message_new_with_fd_list(name.c_str(), g_variant_new("(ss)", key, ""), fds);
  g_object_unref(fds);
  return message;
}

// The transport's native half: (key, text, resolve, reject).
void send_call(JSCValue* key, JSCValue* text, JSCValue* resolve, JSCValue* reject,
               gpointer page_id) {
  auto call = std::make_unique<PendingCall>(resolve, reject);
  WebKitWebPage* page =
      webkit_web_extension_get_page(the_extension, *static_cast<guint64*>(page_id));
  WebKitUserMessage* message = nullptr;
  if (page && jsc_value_is_string(key) && jsc_value_is_string(text)) {
    char* key_text = jsc_value_to_string(key);
    GBytes* bytes = jsc_value_to_string_as_bytes(text);
    gsize length = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &length));
    message = call_message(key_text, std::string_view(data ? data : "", length));
    g_bytes_unref(bytes);
    g_free(key_text);
  }
  if (!message) {
    settle(call->reject, nullptr);
    return;
  }
  webkit_web_page_send_message_to_view(page, message, nullptr, on_answer, call.release());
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
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
}
