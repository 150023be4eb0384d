#pragma once
// A text handed to GLib as GBytes without a copy, on both sides of the page channel.
#include <glib.h>

#include <string>
#include <utility>

namespace quorvane::platform {

// The text's own buffer as GBytes; the text is freed with the last reference.
inline GBytes* bytes_taking(std::string text) {
  auto* owned = new std::string(std::move(text));
  return g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      owned);
}

}  // namespace quorvane::platform
