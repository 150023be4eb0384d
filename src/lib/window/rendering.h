#pragma once
// How the web view draws. WebKit's compositing path pays off only with a GPU behind it: on the
// software GL renderer it costs start-up time and a large block of memory in the web process.
#include <filesystem>
#include <string>
#include <vector>

namespace quorvane::window {

enum class HardwareAcceleration {
  engine_default,  // WebKit's own policy
  never,           // the web process draws without the compositing path
};

// Where the kernel puts the GPU device nodes.
inline constexpr const char* kGpuDeviceFolder = "/dev/dri";

// Given the names in the GPU device folder: a render node ("renderD" and a number) means a GPU
// that can render; without one, never.
[[nodiscard]] HardwareAcceleration hardware_acceleration_for(
    const std::vector<std::string>& device_names);

// The names in a folder; none when it is missing or cannot be read.
[[nodiscard]] std::vector<std::string> folder_entry_names(const std::filesystem::path& folder);

}  // namespace quorvane::window
