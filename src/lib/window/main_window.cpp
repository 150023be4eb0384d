/*
 * Describes the main window as a plain settings value, then has the app create it with a
 * navigation check attached.
 */
#include "window/main_window.h"

#include "shell/identity.h"
#include "window/app_origin.h"

namespace quorvane::window {

WindowSettings main_window_settings() {
  return WindowSettings{
      .label = std::string(kMainWindowLabel),
      .title = std::string(shell::kProductName),
      .url = std::string(kPageUrl),
      .width = 1280,
      .height = 800,
      .resizable = true,
  };
}

// The error text of create_window reaches the caller unchanged.
std::expected<void, std::string> setup_main_window(AppHandle& app) {
  return app.create_window(main_window_settings(),
                           [](std::string_view url) { return allow_navigation(url); });
}

}  // namespace quorvane::window
