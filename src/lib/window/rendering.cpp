/*
 * Chooses the web view's drawing mode from the names in a device folder; listing the folder is
 * kept apart from the decision, which works on plain names.
 */
#include "window/rendering.h"

#include <algorithm>
#include <string_view>
#include <system_error>

namespace quorvane::window {
namespace {

bool is_render_node(std::string_view name) {
  constexpr std::string_view prefix = "renderD";
  // A bare "renderD" is refused here because all_of is true for an empty rest.
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return false;
  name.remove_prefix(prefix.size());
  return std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

HardwareAcceleration hardware_acceleration_for(const std::vector<std::string>& device_names) {
  const bool gpu =
      std::ranges::any_of(device_names, [](const auto& n) { return is_render_node(n); });
  return gpu ? HardwareAcceleration::engine_default : HardwareAcceleration::never;
}

std::vector<std::string> folder_entry_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  // A failed open or step ends the loop without throwing, keeping the names read so far.
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  return names;
}

}  // namespace quorvane::window
