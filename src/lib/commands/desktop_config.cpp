// Placeholder bodies until the sign-in issue lands the real ones (restore step included).
#include "commands/desktop_config.h"

namespace quorvane::commands {

CommandAnswer desktop_config(shell::AppState& state) {
  Json answer = Json::object();
  answer["apiBaseUrl"] = state.api_base_url ? Json(*state.api_base_url) : Json(nullptr);
  answer["oauthConfigured"] = state.oauth_config != nullptr;
  answer["signedIn"] = state.signed_in.load();
  answer["automaticSignIn"] = state.automatic_sign_in.load();
  answer["backgroundRunning"] = state.background_running.load();
  answer["platform"] = "windows";
  answer["backgroundSupported"] = false;
  answer["nativeNotificationsSupported"] = false;
  return answer;
}

CommandAnswer set_background_running(bool) {
  return std::unexpected(std::string("Background running is not available on this platform yet."));
}

CommandAnswer native_notification_settings() {
  return Json{{"changes", false}, {"intelligence", false}, {"permission", "unavailable"}};
}

CommandAnswer set_native_notifications(bool, bool) { return native_notification_settings(); }

}  // namespace quorvane::commands
