/*
 * Covers where the desktop application keeps its data and how it starts from there: the folder is
 * resolved from environment values, the automatic sign-in flag is read from a file, and the first
 * application state is built from the configuration and that flag. The folder test only computes
 * paths and touches no disk, while the flag tests use a scratch folder. The state tests pass the
 * flag in as a plain bool, so they need no file.
 */
#include "shell/data_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include "http/client.h"
#include "shell/app_state_builder.h"
#include "shell/identity.h"

namespace quorvane::shell {
namespace {

namespace fs = std::filesystem;

// Holds its own copy of the values, and a missing name gives nullopt, which lets a row leave a
// variable out entirely.
EnvironmentLookup environment_of(std::map<std::string, std::string> values) {
  return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
    const auto found = values.find(std::string(name));
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

// APPDATA wins and gets only the identifier appended. HOME, then USERPROFILE, then "." are
// fallbacks that also get AppData/Roaming. The row with spaces shows that nothing is trimmed.
TEST(ResolveDataFolder, Table) {
  const std::string id(kAppIdentifier);
  struct Case {
    std::map<std::string, std::string> env;
    fs::path expected;
  };
  const Case cases[] = {
      {{{"APPDATA", "/appdata"}, {"HOME", "/home/u"}, {"USERPROFILE", "/profile"}},
       fs::path("/appdata") / id},
      {{{"HOME", "/home/u"}, {"USERPROFILE", "/profile"}},
       fs::path("/home/u") / "AppData" / "Roaming" / id},
      {{{"USERPROFILE", "/profile"}}, fs::path("/profile") / "AppData" / "Roaming" / id},
      {{}, fs::path(".") / "AppData" / "Roaming" / id},
      // Values are used as they are.
      {{{"APPDATA", " /spaced "}}, fs::path(" /spaced ") / id},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_data_folder(environment_of(c.env)), c.expected);
  EXPECT_EQ(automatic_sign_in_flag_path("/d"), fs::path("/d/automatic-sign-in"));
}

// Each test gets a folder named after the process and the test, so parallel runs do not see each
// other's flag file.
class FlagFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("quorvane-flag-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// The flag is on only if the text is exactly "enabled" once white space around it is trimmed,
// Unicode blanks included. Other case, extra text, a second line or invalid UTF-8 all mean off.
TEST_F(FlagFile, Forms) {
  struct Case {
    std::string contents;
    bool on;
  };
  const Case cases[] = {
      {"enabled\n", true},
      {"enabled", true},
      {"\n\n  enabled \r\n\n", true},
      {"\xC2\xA0"
       "enabled"
       "\xE3\x80\x80",
       true},
      {"disabled\n", false},
      {"Enabled\n", false},
      {"enabled.\n", false},
      {"enabled\nenabled\n", false},
      {"", false},
      {"enabled\xFF\n", false},
  };
  const auto path = dir_ / "automatic-sign-in";
  for (const auto& c : cases) {
    // All rows reuse one path, so the old contents must be cut off. The temporary stream closes at
    // the end of this statement, before the flag is read.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.contents;
    EXPECT_EQ(read_automatic_sign_in_flag(path), c.on) << c.contents;
  }
}

// Reading must not create the data folder as a side effect. A folder in the file's place also
// reads as off.
TEST_F(FlagFile, MissingFileOrFolderIsOffAndCreatesNothing) {
  EXPECT_FALSE(read_automatic_sign_in_flag(dir_ / "data" / "automatic-sign-in"));
  EXPECT_FALSE(read_automatic_sign_in_flag(dir_));
  EXPECT_FALSE(fs::exists(dir_ / "data"));
}

TEST(BuildAppState, InitialValues) {
  auto oauth = std::make_shared<const OAuthConfig>(OAuthConfig{"https://auth.test", "client"});
  const auto state = build_app_state(DesktopConfig{"https://api.test", oauth},
                                     "/data/automatic-sign-in", true, {});
  ASSERT_TRUE(state);
  EXPECT_EQ(state->api_base_url, "https://api.test");
  // Compares the pointers, so the state must share the given config object and not hold a copy of
  // it.
  EXPECT_EQ(state->oauth_config, oauth);
  ASSERT_TRUE(state->http_agent);
  const auto& settings = state->http_agent->settings();
  EXPECT_EQ(settings.overall_timeout, std::chrono::seconds(15));
  EXPECT_EQ(settings.connect_timeout, std::chrono::seconds(30));
  // 10 MiB: 10 * 1024 * 1024.
  EXPECT_EQ(settings.max_body_bytes, 10485760u);
  EXPECT_TRUE(settings.reuse_connections);
  EXPECT_FALSE(state->token_cache.cached_token);
  EXPECT_EQ(state->automatic_sign_in_path, fs::path("/data/automatic-sign-in"));
  EXPECT_FALSE(state->restore_state.restore_attempted);
  EXPECT_FALSE(state->restore_state.restore_succeeded);
  EXPECT_TRUE(state->automatic_sign_in);
  EXPECT_FALSE(state->signed_in);
  EXPECT_FALSE(state->background_running);
  EXPECT_FALSE(state->quit_requested);
}

// An empty configuration still gives a state with an HTTP client.
TEST(BuildAppState, WithoutConfiguration) {
  const auto state = build_app_state({}, "flag", false, {});
  EXPECT_EQ(state->api_base_url, std::nullopt);
  EXPECT_EQ(state->oauth_config, nullptr);
  EXPECT_TRUE(state->http_agent);
  EXPECT_FALSE(state->automatic_sign_in);
}

}  // namespace
}  // namespace quorvane::shell
