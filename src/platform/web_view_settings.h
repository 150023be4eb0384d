#pragma once
// The settings the main web view is created with.
#include <webkit2/webkit2.h>

namespace quorvane::platform {

// A new settings object (the caller owns the reference).
[[nodiscard]] WebKitSettings* make_web_view_settings();

}  // namespace quorvane::platform
