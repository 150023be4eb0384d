#pragma once
// The one window of the application.
#include <expected>
#include <string>

#include "window/engine.h"

namespace quorvane::window {

[[nodiscard]] WindowSettings main_window_settings();

// The setup step: opens the main window on the embedded page, guarded by allow_navigation.
std::expected<void, std::string> setup_main_window(AppHandle& app);

}  // namespace quorvane::window
