// A browser sign-in through the real xdg-open launcher.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "shell/xdg_open_launcher.h"
#include "sign_in_test_env.h"
#include "signin/browser_sign_in.h"
#include "signin/stored_credentials.h"
#include "signin/token_cache.h"

namespace quorvane::signin {
namespace {

using namespace std::chrono_literals;

// The real launcher, with a stand-in xdg-open first on PATH that follows the redirect.
TEST(BrowserSignInXdgOpenTest, CompletesThroughAStandInXdgOpen) {
  testing::SignInWorld world;
  testing::TemporaryFolder bin;
  const auto script = bin.path() / "xdg-open";
  // curl follows the provider's redirect to the local callback, as a browser would, and gives up
  // after 20 seconds, before the listener's 30. The stream closes at the end of the statement,
  // since Linux refuses to execute a file still open for writing.
  std::ofstream(script) << "#!/bin/sh\nexec curl -s -f -L -o /dev/null --max-time 20 \"$1\"\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  // Copied into a string because setenv may invalidate the pointer that getenv returned.
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (bin.path().string() + ":" + old_path).c_str(), 1);
  world.state.browser_launcher = std::make_shared<shell::XdgOpenLauncher>();

  const auto result =
      run_browser_sign_in(world.state, *world.state.oauth_config, {{.time_limit = 30s}});
  ::setenv("PATH", old_path.c_str(), 1);
  // Checked only after PATH is restored, since a failing ASSERT leaves the test at once.
  ASSERT_TRUE(result.has_value());
  // The expiry depends on the clock, so the expected value comes from the cache.
  EXPECT_EQ(read_stored_credentials_json(world.saved().value_or("")),
            (StoredCredentials{
                "issued-access", "issued-refresh",
                world.state.token_cache.cached_token.value_or(CachedToken{}).expires_at_unix}));
}

}  // namespace
}  // namespace quorvane::signin
