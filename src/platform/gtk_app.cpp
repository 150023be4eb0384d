#include "gtk_app.h"

#include <gio/gunixfdlist.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/shared_text.h"
#include "core/task_thread.h"
#include "owned_bytes.h"
#include "web_view_settings.h"
#include "window/app_origin.h"
#include "window/bridge.h"
#include "window/framework_commands.h"
#include "window/page_channel.h"
#include "window/page_restarts.h"
#include "window/page_server.h"

namespace quorvane::platform {
namespace {

using window::AppHandle;
using window::GeneratedContext;
using window::RunEvent;
using window::RunEventOutcome;

// The name WebKitWebDriver asks for as browserName.
constexpr const char* kAutomationName = "quorvane-desktop";

template <class T>
struct GObjectUnref {
  void operator()(T* object) const {
    if (object) g_object_unref(object);
  }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectUnref<T>>;

class GtkApp;

// Runs a task of the bridge on the main loop.
void run_on_main_loop(window::BridgeTask task) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        std::unique_ptr<window::BridgeTask> task(static_cast<window::BridgeTask*>(data));
        (*task)();
        return G_SOURCE_REMOVE;
      },
      new window::BridgeTask(std::move(task)), nullptr);
}

// The folder of the page extension, found from the executable's own: beside it in the build,
// under the library folder once installed.
std::optional<std::string> page_extension_folder() {
  char* executable = g_file_read_link("/proc/self/exe", nullptr);
  if (!executable) return std::nullopt;
  char* folder = g_path_get_dirname(executable);
  const std::string base(folder);
  g_free(folder);
  g_free(executable);
  for (const std::string& path :
       {base + "/page-extension", base + "/" + QUORVANE_INSTALLED_EXTENSION_DIR}) {
    if (g_file_test((path + "/libquorvane-page-extension.so").c_str(), G_FILE_TEST_IS_REGULAR)) {
      return path;
    }
  }
  return std::nullopt;
}

// The shared file that carries a long call, read on the bridge's reader thread. It owns the
// file's only descriptor in this process, taken out of the message: the message lives until the
// call is answered, which may be long after the file was read.
class SharedBody {
 public:
  explicit SharedBody(GUnixFDList* fds) {
    if (!fds) return;
    gint count = 0;
    gint* taken = g_unix_fd_list_steal_fds(fds, &count);
    // A call carries one file; with any other number it is refused unread.
    if (count == 1) {
      fd_ = taken[0];
    } else {
      for (gint i = 0; i < count; ++i) close(taken[i]);
    }
    g_free(taken);
  }
  SharedBody(SharedBody&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  SharedBody& operator=(SharedBody&&) = delete;
  ~SharedBody() {
    if (fd_ >= 0) close(fd_);
  }

  std::optional<std::string> operator()(std::size_t limit) {
    if (fd_ < 0) return std::nullopt;
    auto text = read_shared_text(fd_, limit);
    close(std::exchange(fd_, -1));
    return text;
  }

 private:
  int fd_ = -1;
};

// The reply to one message of the page channel. The answer may come from any thread: what it
// costs in proportion to its length (the string parameter, the shared file) is made there, and
// only the reply itself is sent from the main loop.
class ChannelReply {
 public:
  explicit ChannelReply(WebKitUserMessage* message)
      : message_(WEBKIT_USER_MESSAGE(g_object_ref(message))) {}
  ChannelReply(const ChannelReply&) = delete;
  ChannelReply& operator=(const ChannelReply&) = delete;
  ~ChannelReply() {
    if (fd_ >= 0) close(fd_);
    if (parameters_) g_variant_unref(parameters_);
    g_object_unref(message_);
  }

  // Answers a call: a short answer goes in the reply, a long one waits in `waiting` under a
  // ticket until the extension asks for it (answer_from_file), so that no file is made before
  // the web process has room to take it.
  static void answer(std::unique_ptr<ChannelReply> reply, window::LongAnswers& waiting,
                     std::uint64_t generation, std::string text) {
    if (text.size() > window::kInlineTextLength) {
      // Nothing is kept for a web process that has ended: it would never ask.
      if (const auto ticket = waiting.leave(std::move(text), generation)) {
        reply->parameters_ = g_variant_ref_sink(g_variant_new_uint64(*ticket));
      }
    } else {
      reply->parameters_ = string_parameter(std::move(text));
    }
    post(std::move(reply));
  }

  // Answers the extension's request for a long answer with the answer in a shared file. When
  // the file cannot be made (the app is out of descriptors) the reply carries nothing and the
  // call is refused: the text itself would have to cross in shared memory that the engine
  // cannot make either, and its reply would be lost without a word.
  static void answer_from_file(std::unique_ptr<ChannelReply> reply, std::string_view text) {
    reply->fd_ = share_text(text);
    post(std::move(reply));
  }

  // Answers a fence with the id of the last call that reached the window before it.
  static void answer_fence(std::unique_ptr<ChannelReply> reply, std::uint64_t last_call) {
    reply->parameters_ = g_variant_ref_sink(g_variant_new_uint64(last_call));
    post(std::move(reply));
  }

  // Answers a request that has no answer: the extension refuses the call.
  static void answer_nothing(std::unique_ptr<ChannelReply> reply) { post(std::move(reply)); }

 private:
  static GVariant* string_parameter(std::string text) {
    text.push_back('\0');
    GBytes* bytes = bytes_taking(std::move(text));
    // Answers are JSON text written by the shell, so valid UTF-8.
    GVariant* parameter =
        g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, bytes, TRUE));
    g_bytes_unref(bytes);
    return parameter;
  }

  static void post(std::unique_ptr<ChannelReply> reply) {
    g_idle_add_full(G_PRIORITY_DEFAULT, &ChannelReply::deliver, reply.release(), nullptr);
  }

  static gboolean deliver(gpointer data) {
    std::unique_ptr<ChannelReply> self(static_cast<ChannelReply*>(data));
    const char* name = webkit_user_message_get_name(self->message_);
    WebKitUserMessage* reply = nullptr;
    if (self->fd_ >= 0) {
      GUnixFDList* fds = g_unix_fd_list_new_from_array(&self->fd_, 1);  // takes the descriptor
      self->fd_ = -1;
      reply = webkit_user_message_new_with_fd_list(name, g_variant_new_string(""), fds);
      g_object_unref(fds);
    } else {
      reply = webkit_user_message_new(name, self->parameters_);
    }
    webkit_user_message_send_reply(self->message_, reply);
    return G_SOURCE_REMOVE;
  }

  WebKitUserMessage* message_;
  int fd_ = -1;
  GVariant* parameters_ = nullptr;
};

class GtkWindowHandle final : public window::Window {
 public:
  GtkWindowHandle(std::string label, GtkWidget* window, WebKitWebView* view)
      : label_(std::move(label)), window_(window), view_(view) {}

  const std::string& label() const { return label_; }
  GtkWidget* widget() const { return window_; }
  WebKitWebView* view() const { return view_; }

  window::WindowSnapshot snapshot() const override {
    window::WindowSnapshot s;
    GtkWindow* w = GTK_WINDOW(window_);
    const int scale = gtk_widget_get_scale_factor(window_);
    GdkWindow* gdk = gtk_widget_get_window(window_);
    const GdkWindowState state = gdk ? gdk_window_get_state(gdk) : GdkWindowState{};
    s.label = label_;
    s.title = gtk_window_get_title(w) ? gtk_window_get_title(w) : "";
    s.visible = gtk_widget_get_visible(window_);
    s.focused = gtk_window_is_active(w);
    s.maximized = gtk_window_is_maximized(w);
    s.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    s.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    s.resizable = gtk_window_get_resizable(w);
    s.decorated = gtk_window_get_decorated(w);
    s.closable = gtk_window_get_deletable(w);
    s.scale_factor = scale;
    int width = 0;
    int height = 0;
    gtk_window_get_size(w, &width, &height);
    s.inner_width = width * scale;
    s.inner_height = height * scale;
    s.outer_width = s.inner_width;
    s.outer_height = s.inner_height;
    if (gdk) {
      GdkRectangle frame{};
      gdk_window_get_frame_extents(gdk, &frame);
      s.outer_x = frame.x * scale;
      s.outer_y = frame.y * scale;
      s.outer_width = frame.width * scale;
      s.outer_height = frame.height * scale;
    }
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    s.dark_theme = dark;
    return s;
  }

  bool hide() override {
    gtk_widget_hide(window_);
    return true;
  }
  bool show() override {
    gtk_widget_show(window_);
    return true;
  }
  bool unminimize() override {
    gtk_window_deiconify(GTK_WINDOW(window_));
    return true;
  }
  bool set_focus() override {
    gtk_window_present(GTK_WINDOW(window_));
    return true;
  }
  // Puts a plain sentence where the page was, for when the page cannot be shown any more.
  void show_sentence_instead_of_page(std::string_view sentence) {
    if (sentence_shown_) return;
    sentence_shown_ = true;
    // The window keeps the view alive: automation and the window's commands still find it.
    g_object_ref(view_);
    gtk_container_remove(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    GtkWidget* label = gtk_label_new(std::string(sentence).c_str());
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_label_set_selectable(GTK_LABEL(label), TRUE);
    gtk_container_add(GTK_CONTAINER(window_), label);
    gtk_widget_show(label);
  }

  void run_script(const std::string& script) override {
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  }

 private:
  std::string label_;
  GtkWidget* window_;
  WebKitWebView* view_;
  bool sentence_shown_ = false;
};

class GtkApp final : public window::App {
 public:
  GtkApp(GeneratedContext context, shell::AppState& state, window::CommandHandler handler,
         bool automation)
      : context_(std::move(context)),
        state_(state),
        framework_(*this, context_.identity, state.automatic_sign_in_path.parent_path()),
        bridge_(std::move(handler), framework_, window::new_caller_key(),
                window::Handover{
                    .to_reader = [this](window::BridgeTask task) { reader_.post(std::move(task)); },
                    .to_window = run_on_main_loop,
                }),
        automation_(automation) {}

  std::expected<void, std::string> initialize() {
    const auto data_folder = state_.automatic_sign_in_path.parent_path();
    const auto data_dir = (data_folder / "webview" / "data").string();
    const auto cache_dir = (data_folder / "webview" / "cache").string();
    WebKitWebsiteDataManager* data =
        webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                        "base-cache-directory", cache_dir.c_str(), nullptr);
    if (!data) return std::unexpected(std::string("the web view's data store could not be made"));
    web_context_.reset(webkit_web_context_new_with_website_data_manager(data));
    g_object_unref(data);
    if (!web_context_) return std::unexpected(std::string("the web view could not be set up"));
    // The page channel's other half: without it the page can send no call.
    const auto extension = page_extension_folder();
    if (!extension) return std::unexpected(std::string("the page extension could not be found"));
    webkit_web_context_set_web_extensions_directory(web_context_.get(), extension->c_str());

    const std::string scheme(window::kInternalScheme);
    webkit_web_context_register_uri_scheme(web_context_.get(), scheme.c_str(),
                                           &GtkApp::on_scheme_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

    // Files reach the disk only through save_download, into the folder it chooses: a download
    // that WebKit would start by itself (an attachment, a download link, the context menu) is
    // cancelled before it has a destination.
    g_signal_connect(web_context_.get(), "download-started", G_CALLBACK(&GtkApp::on_download),
                     nullptr);

    if (automation_) {
      webkit_web_context_set_automation_allowed(web_context_.get(), TRUE);
      g_signal_connect(web_context_.get(), "automation-started",
                       G_CALLBACK(&GtkApp::on_automation_started), this);
    }
    load_icons();
    return {};
  }

  shell::AppState& state() override { return state_; }

  window::Window* window(std::string_view label) override {
    const auto it = windows_.find(std::string(label));
    return it == windows_.end() ? nullptr : it->second.get();
  }

  std::vector<std::string> window_labels() const override {
    std::vector<std::string> labels;
    for (const auto& [label, _] : windows_) labels.push_back(label);
    return labels;
  }

  std::expected<void, std::string> create_window(const window::WindowSettings& settings,
                                                 window::NavigationHook navigation) override {
    if (windows_.contains(settings.label)) {
      return std::unexpected("a window labelled " + settings.label + " already exists");
    }
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // Only the application's own page gets the bridge and with it the caller key.
    const std::string script = window::bridge_script(bridge_.caller_key());
    const char* const own_page[] = {"quorvane://*/*", nullptr};
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, own_page, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);
    WebKitSettings* view_settings = make_web_view_settings();
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(),
                     "user-content-manager", content, "settings", view_settings,
                     "is-controlled-by-automation", automation_ ? TRUE : FALSE, nullptr));
    g_object_unref(view_settings);
    g_object_unref(content);
    if (!view) return std::unexpected(std::string("the web view could not be created"));

    GtkWidget* top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (!top) return std::unexpected(std::string("the window could not be created"));
    gtk_window_set_title(GTK_WINDOW(top), settings.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(top), settings.width, settings.height);
    gtk_window_set_resizable(GTK_WINDOW(top), settings.resizable);
    if (icons_) gtk_window_set_icon_list(GTK_WINDOW(top), icons_);
    gtk_container_add(GTK_CONTAINER(top), GTK_WIDGET(view));

    auto handle = std::make_unique<GtkWindowHandle>(settings.label, top, view);
    auto* binding =
        new WindowBinding{this, handle.get(), std::move(navigation), settings.url, {}, {}};
    bindings_.emplace_back(binding);
    windows_.emplace(settings.label, std::move(handle));

    g_signal_connect(view, "user-message-received", G_CALLBACK(&GtkApp::on_user_message), binding);
    g_signal_connect(view, "decide-policy", G_CALLBACK(&GtkApp::on_decide_policy), binding);
    g_signal_connect(view, "load-changed", G_CALLBACK(&GtkApp::on_load_changed), binding);
    g_signal_connect(view, "close", G_CALLBACK(&GtkApp::on_view_close), binding);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(&GtkApp::on_web_process_ended),
                     binding);
    g_signal_connect(top, "delete-event", G_CALLBACK(&GtkApp::on_delete_event), binding);
    g_signal_connect(top, "destroy", G_CALLBACK(&GtkApp::on_destroy), binding);

    webkit_web_view_load_uri(view, settings.url.c_str());
    gtk_widget_show_all(top);
    return {};
  }

  void exit(int code) override {
    if (handler_ && handler_(*this, window::ExitRequested{code}) == RunEventOutcome::prevent) {
      return;
    }
    quit(code);
  }

  int run(window::RunEventHandler handler) override {
    handler_ = std::move(handler);
    start_main_loop_probe();
    if (!quitting_) gtk_main();
    return exit_code_;
  }

 private:
  struct WindowBinding {
    GtkApp* app;
    GtkWindowHandle* window;
    window::NavigationHook navigation;
    std::string page_url;
    // Long answers of this view's page, waiting for its web process to ask for them.
    window::LongAnswers long_answers;
    window::PageRestarts restarts;
    // The id of the last call of the page channel that reached this view (main loop only).
    std::uint64_t last_call_received = 0;
  };

  void quit(int code) {
    exit_code_ = code;
    if (!quitting_) {
      quitting_ = true;
      if (gtk_main_level() > 0) gtk_main_quit();
    }
  }

  RunEventOutcome dispatch(const RunEvent& event) {
    return handler_ ? handler_(*this, event) : RunEventOutcome::proceed;
  }

  void load_icons() {
    for (const auto& icon : context_.icons) {
      const auto png = window::decompress(icon);
      if (!png) continue;
      GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
      if (!loader) continue;
      if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png->data()), png->size(),
                                  nullptr) &&
          gdk_pixbuf_loader_close(loader, nullptr)) {
        if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) {
          icons_ = g_list_append(icons_, g_object_ref(pixbuf));
        }
      } else {
        gdk_pixbuf_loader_close(loader, nullptr);
      }
      g_object_unref(loader);
    }
    // Without any the windows simply get no icon of the application's own.
    if (icons_) gtk_window_set_default_icon_list(icons_);
  }

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<GtkApp*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto page = window::serve_page_file(self->context_.page_files, path ? path : "/");
    const auto length = static_cast<gint64>(page.body.size());
    GBytes* bytes = bytes_taking(std::move(page.body));
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(response, page.status, nullptr);
    webkit_uri_scheme_response_set_content_type(response, page.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    if (page.content_security_policy) {
      soup_message_headers_append(headers, "Content-Security-Policy",
                                  page.content_security_policy->c_str());
    }
    soup_message_headers_append(headers, "Content-Type", page.content_type.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
  }

  // One message of the page channel: a call, the extension asking for a long answer, or a fence.
  // Only the bridge's checks of where a call comes from run here; the call is read on the
  // bridge's reader thread, and a long answer's file is made on the answer writer's.
  static gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
    auto* binding = static_cast<WindowBinding*>(data);
    const std::string_view name(webkit_user_message_get_name(message));
    if (name == window::kAnswerMessage) {
      binding->app->send_long_answer(*binding, message);
      return TRUE;
    }
    if (name == window::kFenceMessage) {
      binding->app->answer_fence(*binding, message);
      return TRUE;
    }
    if (name != window::kCallMessage) return FALSE;
    report_first_script();
    auto reply = std::make_unique<ChannelReply>(message);
    // The sink owns the reply; the bridge calls it exactly once, from whichever thread answers.
    window::ReplySink sink = [reply = std::move(reply), waiting = &binding->long_answers,
                              generation =
                                  binding->long_answers.generation()](std::string text) mutable {
      if (reply) ChannelReply::answer(std::move(reply), *waiting, generation, std::move(text));
    };
    // Taken out of the message whatever comes of the call, so that it closes once read.
    SharedBody body(webkit_user_message_get_fd_list(message));
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(tss)"))) {
      window::Bridge::refuse_unreadable(std::move(sink));
      return TRUE;
    }
    guint64 id = 0;
    const char* key = nullptr;
    const char* text = nullptr;
    g_variant_get(parameters, "(t&s&s)", &id, &key, &text);
    binding->last_call_received = id;
    const char* uri = webkit_web_view_get_uri(view);
    window::Bridge& bridge = binding->app->bridge_;
    if (webkit_user_message_get_fd_list(message)) {
      bridge.handle_shared(uri ? uri : "", binding->window->label(), key, std::move(body),
                           std::move(sink));
      return TRUE;
    }
    const std::string_view call(text);
    if (call.size() > window::kInlineTextLength) {
      window::Bridge::refuse_unreadable(std::move(sink));
      return TRUE;
    }
    bridge.handle(uri ? uri : "", binding->window->label(), std::string(key) + std::string(call),
                  std::move(sink));
    return TRUE;
  }

  void send_long_answer(WindowBinding& binding, WebKitUserMessage* message) {
    auto reply = std::make_unique<ChannelReply>(message);
    GVariant* parameters = webkit_user_message_get_parameters(message);
    std::optional<std::string> answer;
    if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE_UINT64)) {
      answer = binding.long_answers.take(g_variant_get_uint64(parameters));
    }
    if (!answer) {
      ChannelReply::answer_nothing(std::move(reply));
      return;
    }
    answer_writer_.post([reply = std::move(reply), answer = std::move(*answer)]() mutable {
      ChannelReply::answer_from_file(std::move(reply), answer);
    });
  }

  // Answered once every call file that came before has been read (the reader reads them in
  // order) and every long answer asked for before has been sent (the writer, then the main
  // loop, in order): the extension then knows which of its files were read and which messages
  // were lost.
  void answer_fence(WindowBinding& binding, WebKitUserMessage* message) {
    auto reply = std::make_unique<ChannelReply>(message);
    reader_.post([this, reply = std::move(reply), last = binding.last_call_received]() mutable {
      answer_writer_.post([reply = std::move(reply), last]() mutable {
        ChannelReply::answer_fence(std::move(reply), last);
      });
    });
  }

  // Whatever ended the page's web process, its page ends as on a reload (listeners, calls in
  // flight, answers waiting to be fetched) and starts again in a new one.
  static void on_web_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                   gpointer data) {
    auto* binding = static_cast<WindowBinding*>(data);
    binding->long_answers.process_ended();
    binding->app->bridge_.page_started(binding->window->label());
    if (binding->restarts.restart_after_end(std::chrono::steady_clock::now())) {
      webkit_web_view_load_uri(view, binding->page_url.c_str());
    } else {
      binding->window->show_sentence_instead_of_page(window::kGaveUpMessage);
    }
  }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto* binding = static_cast<WindowBinding*>(data);
    binding->app->bridge_.page_started(binding->window->label());
  }

  // For bench/startup: the moment the page's first script reached the shell (microseconds
  // since 1970), on standard error, only when asked for.
  static void report_first_script() {
    static bool reported = false;
    if (reported || !g_getenv("QUORVANE_STARTUP_PROBE")) return;
    reported = true;
    std::fprintf(stderr, "startup-probe first-script %lld\n",
                 static_cast<long long>(g_get_real_time()));
    std::fflush(stderr);
  }

  // For bench/bridge-window, on standard error, only when asked for: the main thread's process
  // id, and with "holds", how long the main loop was kept from running. A tick is due every
  // millisecond; each one that comes more than a millisecond late prints the moment the loop was
  // held from (microseconds since 1970) and for how long.
  static void start_main_loop_probe() {
    if (!g_getenv("QUORVANE_MAIN_LOOP_PROBE")) return;
    // The main thread's id is the process id: its CPU time is in /proc/<pid>/task/<pid>/schedstat.
    std::fprintf(stderr, "main-loop-probe pid %lld\n", static_cast<long long>(getpid()));
    // The ticks cost the main thread CPU time of their own: only when asked for.
    if (g_strcmp0(g_getenv("QUORVANE_MAIN_LOOP_PROBE"), "holds") != 0) return;
    static gint64 last_tick = g_get_monotonic_time();
    g_timeout_add_full(
        G_PRIORITY_HIGH, 1,
        [](gpointer) -> gboolean {
          const gint64 now = g_get_monotonic_time();
          const gint64 held = now - last_tick - 1000;
          if (held >= 1000) {
            std::fprintf(stderr, "main-loop-probe held %lld %lld\n",
                         static_cast<long long>(g_get_real_time() - (now - last_tick - 1000)),
                         static_cast<long long>(held));
            std::fflush(stderr);
          }
          last_tick = now;
          return G_SOURCE_CONTINUE;
        },
        nullptr, nullptr);
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
    auto* binding = static_cast<WindowBinding*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      // An answer the view cannot show would otherwise become a download.
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri && binding->navigation && binding->navigation(uri)) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  }

  static void on_download(WebKitWebContext*, WebKitDownload* download, gpointer) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(&GtkApp::on_download_destination),
                     nullptr);
    webkit_download_cancel(download);
  }

  // Should the download get this far all the same, it is given no place to write.
  static gboolean on_download_destination(WebKitDownload* download, gchar*, gpointer) {
    webkit_download_cancel(download);
    return TRUE;
  }

  static void on_view_close(WebKitWebView*, gpointer data) {
    auto* binding = static_cast<WindowBinding*>(data);
    gtk_widget_destroy(binding->window->widget());
  }

  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    auto* binding = static_cast<WindowBinding*>(data);
    const auto outcome =
        binding->app->dispatch(window::WindowCloseRequested{binding->window->label()});
    return outcome == RunEventOutcome::prevent ? TRUE : FALSE;
  }

  static void on_destroy(GtkWidget*, gpointer data) {
    auto* binding = static_cast<WindowBinding*>(data);
    GtkApp* self = binding->app;
    self->windows_.erase(binding->window->label());
    if (!self->windows_.empty()) return;
    if (self->dispatch(window::ExitRequested{std::nullopt}) == RunEventOutcome::proceed) {
      self->quit(0);
    }
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer data) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, kAutomationName);
    webkit_application_info_set_version(info, 0, 1, 4);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(&GtkApp::on_create_web_view), data);
  }

  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
    auto* self = static_cast<GtkApp*>(data);
    auto* main = static_cast<GtkWindowHandle*>(self->window(window::kMainWindowLabel));
    return main ? main->view() : nullptr;
  }

  GeneratedContext context_;
  shell::AppState& state_;
  window::FrameworkCommands framework_;
  window::Bridge bridge_;
  // Writes long answers into shared files when the page's web process asks for them.
  TaskThread answer_writer_;
  // Reads the page's calls away from the main loop. Declared after the bridge and the answer
  // writer, so that it ends (running what it was given) while the bridge it works for and the
  // writer it hands fences to still exist.
  TaskThread reader_;
  bool automation_;
  GPtr<WebKitWebContext> web_context_;
  GList* icons_ = nullptr;
  std::map<std::string, std::unique_ptr<GtkWindowHandle>> windows_;
  std::vector<std::unique_ptr<WindowBinding>> bindings_;
  window::RunEventHandler handler_;
  int exit_code_ = 0;
  bool quitting_ = false;
};

class GtkAppBuilder final : public window::AppBuilder {
 public:
  explicit GtkAppBuilder(GtkAppOptions options) : options_(options) {}

  void register_service(std::string name) override { services_.push_back(std::move(name)); }
  void manage(shell::AppState& state) override { state_ = &state; }
  void set_command_handler(window::CommandHandler handler) override {
    handler_ = std::move(handler);
  }
  void set_setup(window::SetupStep setup) override { setup_ = std::move(setup); }

  std::expected<std::unique_ptr<window::App>, std::string> build(
      GeneratedContext context) override {
    if (!state_) return std::unexpected(std::string("no application state was registered"));
    if (!gtk_init_check(options_.argc, options_.argv)) {
      return std::unexpected(std::string("the windowing toolkit could not open a display"));
    }
    // The page is dark: what the toolkit draws over it (a select's opened list, the date picker,
    // the print dialog) takes the dark variant of the theme, where the theme has one.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    g_set_prgname(kAutomationName);
    g_set_application_name(std::string(context.identity.product_name).c_str());
    auto app = std::make_unique<GtkApp>(std::move(context), *state_, std::move(handler_),
                                        options_.automation);
    if (auto ready = app->initialize(); !ready) return std::unexpected(ready.error());
    if (setup_) {
      if (auto done = setup_(*app); !done) return std::unexpected(done.error());
    }
    return app;
  }

 private:
  GtkAppOptions options_;
  std::vector<std::string> services_;
  shell::AppState* state_ = nullptr;
  window::CommandHandler handler_;
  window::SetupStep setup_;
};

}  // namespace

std::unique_ptr<window::AppBuilder> make_gtk_app_builder(GtkAppOptions options) {
  return std::make_unique<GtkAppBuilder>(options);
}

}  // namespace quorvane::platform
