#pragma once
// The GTK 3 + WebKitGTK 4.1 backend of the engine interface: one window with one web view.
#include <memory>

#include "window/engine.h"

namespace quorvane::platform {

struct GtkAppOptions {
  int* argc = nullptr;
  char*** argv = nullptr;
  // Lets WebKitWebDriver drive the main view; off unless the process was started for tests.
  bool automation = false;
};

[[nodiscard]] std::unique_ptr<window::AppBuilder> make_gtk_app_builder(GtkAppOptions options);

}  // namespace quorvane::platform
