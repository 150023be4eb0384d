#include "commands/desktop_config.h"

#include "signin/automatic_sign_in.h"

namespace quorvane::commands {

CommandAnswer desktop_config(shell::AppState& state) {
  return desktop_config_with(state, signin::restore_sign_in_once(state));
}

CommandAnswer desktop_config_with(shell::AppState& state, bool signed_in) {
  Json answer = Json::object();
  answer["apiBaseUrl"] = state.api_base_url ? Json(*state.api_base_url) : Json(nullptr);
  answer["oauthConfigured"] = state.oauth_config != nullptr;
  // The restore may switch the signed-in flag on, so the flags are read after it.
  answer["signedIn"] = signed_in;
  answer["automaticSignIn"] = state.automatic_sign_in.load();
  answer["backgroundRunning"] = state.background_running.load();
  // The page's texts are written for this platform name; the two features below do not exist
  // here.
  answer["platform"] = "windows";
  answer["backgroundSupported"] = false;
  answer["nativeNotificationsSupported"] = false;
  return answer;
}

CommandAnswer set_background_running(bool) {
  return std::unexpected(std::string("Background running is not available on this platform yet."));
}

CommandAnswer native_notification_settings() {
  Json answer = Json::object();
  answer["changes"] = false;
  answer["intelligence"] = false;
  answer["permission"] = "unavailable";
  return answer;
}

CommandAnswer set_native_notifications(bool, bool) { return native_notification_settings(); }

}  // namespace quorvane::commands
