/*
 * Decides whether exit requests, window closes and menu choices go ahead or are prevented. The
 * handlers share two flags in the application state: background running keeps the process alive
 * until a quit is requested.
 */
#include "window/run_events.h"

#include "window/engine.h"

namespace quorvane::window {
namespace {

bool keeps_running_in_background(shell::AppState& state) {
  return state.background_running.load() && !state.quit_requested.load();
}

RunEventOutcome on(AppHandle& app, const ExitRequested& event) {
  // An exit with a code is deliberate and proceeds even while background running is on.
  if (!event.code && keeps_running_in_background(app.state())) return RunEventOutcome::prevent;
  return RunEventOutcome::proceed;
}

RunEventOutcome on(AppHandle& app, const WindowCloseRequested& event) {
  if (event.label != kMainWindowLabel || !keeps_running_in_background(app.state())) {
    return RunEventOutcome::proceed;
  }
  if (Window* main = app.window(kMainWindowLabel)) (void)main->hide();
  return RunEventOutcome::prevent;
}

RunEventOutcome on(AppHandle& app, const MenuItemChosen& event) {
  if (event.id == "quit-quorvane" || event.id == "tray-quit") {
    // Set before exit, so that later close requests are no longer turned into hiding the window.
    app.state().quit_requested.exchange(true);
    app.exit(0);
  } else if (event.id == "tray-open") {
    if (Window* main = app.window(kMainWindowLabel)) {
      // Each step is tried even when an earlier one fails.
      (void)main->unminimize();
      (void)main->show();
      (void)main->set_focus();
    }
  }
  return RunEventOutcome::proceed;
}

}  // namespace

RunEventOutcome handle_run_event(AppHandle& app, const RunEvent& event) {
  // Overload resolution picks the handler, so a new event type needs its own overload to compile.
  return std::visit([&](const auto& e) { return on(app, e); }, event);
}

}  // namespace quorvane::window
