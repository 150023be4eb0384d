/*
 * Builds the WebKit settings and turns hardware acceleration off when hardware_acceleration_for,
 * given the entry names of the GPU device folder, answers never.
 */
#include "web_view_settings.h"

#include "window/rendering.h"

namespace quorvane::platform {

WebKitSettings* make_web_view_settings() {
  WebKitSettings* settings = webkit_settings_new();
  const auto acceleration =
      window::hardware_acceleration_for(window::folder_entry_names(window::kGpuDeviceFolder));
  // Other answers leave WebKit's default policy in place.
  if (acceleration == window::HardwareAcceleration::never) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  return settings;
}

}  // namespace quorvane::platform
