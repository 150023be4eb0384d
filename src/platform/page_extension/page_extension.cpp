// Loaded by WebKit into the web process of the application's view. Installs the page channel's
// transport (window/page_channel.h) on the window of each document's main frame, before any
// script of the document runs, and carries each call to the window and its answer back. Both
// directions pass through a lane that bounds the shared files in flight: a burst of long calls
// or answers waits its turn here instead of holding a descriptor each.
#include <gio/gunixfdlist.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "../owned_bytes.h"
#include "core/shared_text.h"
#include "window/page_channel.h"

namespace {

using quorvane::read_shared_text;
using quorvane::share_text;
using quorvane::window::kAnswerMessage;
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

// Resolves with the answer's text, or rejects when there is none.
void settle_with(const PendingCall& call, std::optional<std::string> text) {
  if (!text) {
    settle(call.reject, nullptr);
    return;
  }
  GBytes* bytes = quorvane::platform::bytes_taking(std::move(*text));
  JSCValue* value = jsc_value_new_string_from_bytes(jsc_value_get_context(call.resolve), bytes);
  g_bytes_unref(bytes);
  settle(call.resolve, value);
  g_object_unref(value);
}

struct BytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

// A call waiting to leave: its text is turned into a message (and a long one into a shared
// file) only when it leaves, so a call that waits holds no descriptor.
struct OutgoingCall {
  guint64 page_id;
  std::unique_ptr<PendingCall> call;
  std::string key;
  std::unique_ptr<GBytes, BytesUnref> text;

  std::string_view text_view() const {
    gsize length = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(text.get(), &length));
    return {data ? data : "", length};
  }
  bool carries_file() const { return text_view().size() > kInlineTextLength; }
};

// An answer whose reply has come, in the order the replies came: the page's promises settle in
// that order, so an answer fetched from a file is not overtaken by a short one answered after it.
struct Answer {
  std::unique_ptr<PendingCall> call;
  std::optional<std::string> text;
  bool ready = false;
};

// A long answer to ask the window for.
struct Fetch {
  guint64 page_id;
  Answer* answer;
  guint64 ticket;
};

using quorvane::window::OrderedFileLane;
OrderedFileLane<OutgoingCall> outgoing_calls(quorvane::window::kMaxSharedFilesInFlight);
OrderedFileLane<Fetch> fetches(quorvane::window::kMaxSharedFilesInFlight);
std::deque<std::unique_ptr<Answer>> answers;

void settle_ready_answers() {
  while (!answers.empty() && answers.front()->ready) {
    std::unique_ptr<Answer> answer = std::move(answers.front());
    answers.pop_front();
    settle_with(*answer->call, std::move(answer->text));
  }
}

// A text passed in a file: the one descriptor of the message's list.
std::optional<std::string> file_text(WebKitUserMessage* message) {
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  if (!fds || g_unix_fd_list_get_length(fds) != 1) return std::nullopt;
  const int fd = g_unix_fd_list_get(fds, 0, nullptr);
  if (fd < 0) return std::nullopt;
  auto text = read_shared_text(fd, std::numeric_limits<std::size_t>::max());
  close(fd);
  return text;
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

void send_waiting_fetches();

void on_fetched(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Fetch> fetch(static_cast<Fetch*>(data));
  WebKitUserMessage* reply =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, nullptr);
  fetch->answer->text = reply ? reply_text(reply) : std::nullopt;
  fetch->answer->ready = true;
  if (reply) g_object_unref(reply);
  // Read and closed: the file no longer counts.
  fetches.file_done();
  send_waiting_fetches();
}

void send_waiting_fetches() {
  while (auto fetch = fetches.next()) {
    WebKitWebPage* page = webkit_web_extension_get_page(the_extension, fetch->page_id);
    if (!page) {
      fetch->answer->ready = true;
      fetches.file_done();
      continue;
    }
    const std::string name(kAnswerMessage);
    WebKitUserMessage* message =
        webkit_user_message_new(name.c_str(), g_variant_new_uint64(fetch->ticket));
    webkit_web_page_send_message_to_view(page, message, nullptr, on_fetched, new Fetch(*fetch));
  }
  settle_ready_answers();
}

// A call that left, until its reply comes.
struct CallInFlight {
  guint64 page_id;
  std::unique_ptr<PendingCall> call;
  bool carried_file;
};

void send_waiting_calls();

void on_call_reply(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<CallInFlight> sent(static_cast<CallInFlight*>(data));
  WebKitUserMessage* reply =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, nullptr);
  // The window read the call's file before it answered.
  if (sent->carried_file) outgoing_calls.file_done();

  auto answer = std::make_unique<Answer>();
  answer->call = std::move(sent->call);
  GVariant* parameters = reply ? webkit_user_message_get_parameters(reply) : nullptr;
  if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE_UINT64)) {
    fetches.add(Fetch{sent->page_id, answer.get(), g_variant_get_uint64(parameters)}, true);
  } else {
    answer->text = reply ? reply_text(reply) : std::nullopt;
    answer->ready = true;
  }
  if (reply) g_object_unref(reply);
  answers.push_back(std::move(answer));
  send_waiting_calls();
  send_waiting_fetches();
}

// The message that carries one call, or null when it cannot be sent. A string parameter ends at
// its first NUL byte and must be UTF-8: a text that is not would arrive changed (a call cut short
// at a NUL can read as another, valid one), so it is not sent that way. A text in a file arrives
// as it is, and the bridge's reader refuses what is not JSON.
WebKitUserMessage* call_message(const std::string& key, std::string_view text) {
  const std::string name(kCallMessage);
  if (text.size() <= kInlineTextLength) {
    const std::string terminated(text);
    return webkit_user_message_new(name.c_str(),
                                   g_variant_new("(ss)", key.c_str(), terminated.c_str()));
  }
  const int fd = share_text(text);
  if (fd < 0) return nullptr;
  GUnixFDList* fds = g_unix_fd_list_new_from_array(&fd, 1);  // takes the descriptor
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
      name.c_str(), g_variant_new("(ss)", key.c_str(), ""), fds);
  g_object_unref(fds);
  return message;
}

void send_waiting_calls() {
  while (auto outgoing = outgoing_calls.next()) {
    const bool carries_file = outgoing->carries_file();
    WebKitWebPage* page = webkit_web_extension_get_page(the_extension, outgoing->page_id);
    WebKitUserMessage* message =
        page ? call_message(outgoing->key, outgoing->text_view()) : nullptr;
    if (!message) {
      if (carries_file) outgoing_calls.file_done();
      settle(outgoing->call->reject, nullptr);
      continue;
    }
    outgoing->text.reset();
    webkit_web_page_send_message_to_view(
        page, message, nullptr, on_call_reply,
        new CallInFlight{outgoing->page_id, std::move(outgoing->call), carries_file});
  }
}

// The transport's native half: (key, text, resolve, reject). Calls leave in the order given.
void send_call(JSCValue* key, JSCValue* text, JSCValue* resolve, JSCValue* reject,
               gpointer page_id) {
  auto call = std::make_unique<PendingCall>(resolve, reject);
  if (!jsc_value_is_string(key) || !jsc_value_is_string(text)) {
    settle(call->reject, nullptr);
    return;
  }
  char* key_text = jsc_value_to_string(key);
  std::string caller_key(key_text ? key_text : "");
  g_free(key_text);
  OutgoingCall outgoing{*static_cast<guint64*>(page_id), std::move(call), std::move(caller_key),
                        std::unique_ptr<GBytes, BytesUnref>(jsc_value_to_string_as_bytes(text))};
  const std::string_view call_text = outgoing.text_view();
  const bool carries_file = outgoing.carries_file();
  if (!g_utf8_validate(outgoing.key.c_str(), -1, nullptr) ||
      (!carries_file &&
       !g_utf8_validate(call_text.data(), static_cast<gssize>(call_text.size()), nullptr))) {
    settle(outgoing.call->reject, nullptr);
    return;
  }
  outgoing_calls.add(std::move(outgoing), carries_file);
  send_waiting_calls();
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
