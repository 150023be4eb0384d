#pragma once
// The one engine interface between the shell and its windowing backend. The commands, the
// start-up sequence and the application events see only this; src/platform implements it.
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/responder.h"
#include "core/json.h"
#include "shell/app_state.h"
#include "window/generated_context.h"
#include "window/run_events.h"

namespace quorvane::window {

struct WindowSettings {
  std::string label;
  std::string title;
  std::string url;
  int width = 0;  // inner size in logical pixels
  int height = 0;
  bool resizable = true;
};

// Answers true to let a navigation of the window's web view proceed.
using NavigationHook = std::function<bool(std::string_view url)>;

// What the framework's window queries report, read in one go.
struct WindowSnapshot {
  std::string label;
  std::string title;
  bool visible = false;
  bool focused = false;
  bool maximized = false;
  bool minimized = false;
  bool fullscreen = false;
  bool resizable = false;
  bool decorated = false;
  bool closable = false;
  bool dark_theme = false;
  int inner_width = 0;  // physical pixels
  int inner_height = 0;
  int outer_width = 0;
  int outer_height = 0;
  int outer_x = 0;
  int outer_y = 0;
  double scale_factor = 1.0;
};

class Window {
 public:
  virtual ~Window() = default;
  [[nodiscard]] virtual WindowSnapshot snapshot() const = 0;
  // Each answers false when the toolkit refused.
  virtual bool hide() = 0;
  virtual bool show() = 0;
  virtual bool unminimize() = 0;
  virtual bool set_focus() = 0;
  // Runs a script in the page of the window's web view; its result is dropped.
  virtual void run_script(const std::string& script) = 0;
};

class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // The one managed state.
  [[nodiscard]] virtual shell::AppState& state() = 0;
  [[nodiscard]] virtual Window* window(std::string_view label) = 0;
  [[nodiscard]] virtual std::vector<std::string> window_labels() const = 0;
  virtual std::expected<void, std::string> create_window(const WindowSettings& settings,
                                                         NavigationHook navigation) = 0;
  // Asks the event loop to end with `code` (an exit request that carries a code).
  virtual void exit(int code) = 0;
};

// Called on the main thread for each command the page sends, with the arguments to keep (a
// download's whole body may be among them). Returns false for a name it does not know and then
// leaves the responder untouched; otherwise the responder answers once.
using CommandHandler =
    std::function<bool(const std::string& name, Json args, commands::Responder&& reply)>;
using SetupStep = std::function<std::expected<void, std::string>(AppHandle&)>;
using RunEventHandler = std::function<RunEventOutcome(AppHandle&, const RunEvent&)>;

class App : public AppHandle {
 public:
  // Runs the event loop; gives the exit status.
  virtual int run(RunEventHandler handler) = 0;
};

class AppBuilder {
 public:
  virtual ~AppBuilder() = default;
  // A platform service known by name only.
  virtual void register_service(std::string name) = 0;
  virtual void manage(shell::AppState& state) = 0;
  virtual void set_command_handler(CommandHandler handler) = 0;
  virtual void set_setup(SetupStep setup) = 0;
  // Makes the framework's services, then runs the setup step. The error is the framework's
  // description of what failed.
  virtual std::expected<std::unique_ptr<App>, std::string> build(GeneratedContext context) = 0;
};

}  // namespace quorvane::window
