// The desktop_config answer and the commands whose answers this platform fixes.
#include "commands/desktop_config.h"

#include <gtest/gtest.h>

#include "sign_in_test_env.h"
#include "signin/token_endpoint.h"

namespace quorvane::commands {
namespace {

// Turns either outcome into one string, so a refusal appears as "error: ..." in a failed
// comparison instead of an empty answer being dereferenced.
std::string dump(const CommandAnswer& answer) {
  return answer ? answer->dump() : "error: " + answer.error();
}

TEST(DesktopConfigTest, AnswersTheConfigurationAndFixedPlatformValues) {
  testing::SignInWorld world;
  world.state.api_base_url = "https://api.example.test/v1";
  const std::string expected =
      R"({"apiBaseUrl":"https://api.example.test/v1","oauthConfigured":true,"signedIn":false,)"
      R"("automaticSignIn":false,"backgroundRunning":false,"platform":"windows",)"
      R"("backgroundSupported":false,"nativeNotificationsSupported":false})";
  // Asked twice: the second, identical answer shows that the first left nothing behind that
  // changes the result.
  EXPECT_EQ(dump(desktop_config(world.state)), expected);
  EXPECT_EQ(dump(desktop_config(world.state)), expected);
  // With automatic sign-in off, signedIn is answered without a call to the credential store.
  EXPECT_EQ(world.store->calls(), 0);
}

TEST(DesktopConfigTest, WithoutAnApiBaseNothingIsConfigured) {
  testing::SignInWorld world;
  world.state.oauth_config = nullptr;
  EXPECT_EQ(dump(desktop_config(world.state)),
            R"({"apiBaseUrl":null,"oauthConfigured":false,"signedIn":false,)"
            R"("automaticSignIn":false,"backgroundRunning":false,"platform":"windows",)"
            R"("backgroundSupported":false,"nativeNotificationsSupported":false})");
}

TEST(DesktopConfigTest, RestoresTheSavedSignInWhenAutomaticSignInIsOn) {
  testing::SignInWorld world;
  world.state.automatic_sign_in = true;
  // The expiry lies an hour ahead of the real clock, so the saved access token is still valid when
  // the restore reads it.
  world.save("saved-access", "refresh", *signin::unix_now() + 3600);
  const auto answer = desktop_config(world.state);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ((*answer)["signedIn"], true);
  EXPECT_EQ((*answer)["automaticSignIn"], true);
  // The restore also updates the shared state, not just the JSON that is returned.
  EXPECT_TRUE(world.state.signed_in);
}

TEST(DesktopConfigTest, BackgroundRunningIsAlwaysRefused) {
  testing::SignInWorld world;
  // Switching off is refused just like switching on, so a caller cannot treat false as a harmless
  // request.
  for (bool enabled : {true, false}) {
    EXPECT_EQ(dump(set_background_running(enabled)),
              "error: Background running is not available on this platform yet.");
  }
  EXPECT_EQ(desktop_config(world.state)->at("backgroundRunning"), false);
}

TEST(DesktopConfigTest, NotificationSettingsAreFixed) {
  const std::string off = R"({"changes":false,"intelligence":false,"permission":"unavailable"})";
  EXPECT_EQ(dump(native_notification_settings()), off);
  // Asking for both settings on returns the fixed answer, and the read that follows shows that the
  // request was not remembered.
  EXPECT_EQ(dump(set_native_notifications(true, true)), off);
  EXPECT_EQ(dump(native_notification_settings()), off);
}

}  // namespace
}  // namespace quorvane::commands
