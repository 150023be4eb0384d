/*
 * Takes desktop configuration from raw text to finished settings: trimming of single environment
 * values, the config file parser, the API base and sign-in validators, and last the whole load.
 * The early tests are tables that call one function per row. The later ones use a fixture that
 * writes real files to a scratch folder and runs the load with a map as the environment. Its
 * load() returns the config together with the error text, so a test can tell a silent refusal from
 * a reported one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "shell/desktop_config.h"

namespace quorvane::shell {
namespace {

namespace fs = std::filesystem;

// These hosts and this client id differ from the ones the tests put in files and variables, so an
// expected value shows which source it came from.
const BuiltInDefaults kDefaults{"https://api.example.test", "https://auth.example.test",
                                "QvDesktop2026Cli"};

// The returned function owns the map, so it stays usable after the argument is gone. A name that
// is absent gives nullopt, while a name set to "" gives an empty string; the tests rely on that
// difference.
EnvironmentLookup environment_of(std::map<std::string, std::string> values) {
  return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
    // The map compares std::string keys only, so the view has to be copied into a string for the
    // lookup.
    const auto found = values.find(std::string(name));
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

// Gives each test its own folder, created before the body and removed with its contents
// afterwards, so no file carries over from one test to the next.
class ConfigFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests apart when several run at once and share the
    // temporary folder.
    dir_ = fs::temp_directory_path() /
           ("quorvane-config-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& contents) {
    const auto path = dir_ / name;
    // Binary mode keeps the bytes as given. The unnamed stream closes at the end of this
    // statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << contents;
    return path.string();
  }

  // Runs the whole load and gives the outcome and what went to standard error.
  std::pair<DesktopConfig, std::string> load(std::map<std::string, std::string> env) {
    std::ostringstream errors;
    auto config = load_desktop_config(environment_of(std::move(env)), kDefaults, errors);
    return {std::move(config), errors.str()};
  }

  fs::path dir_;
};

// The whole expected output, newline included. Tests compare it for equality, so a second line or
// an added detail such as the path would fail them.
constexpr const char* kUnreadableLine =
    "Quorvane desktop configuration: Desktop configuration could not be read.\n";
constexpr const char* kNoApiLine =
    "Quorvane desktop configuration: The API address is not configured.\n";

TEST(ReadEnvSetting, TrimsAndDropsBlankOrInvalidValues) {
  // The spaces include U+3000 (E3 80 80) and U+00A0 (C2 A0), so trimming only ASCII blanks would
  // fail here. The byte FF cannot occur in UTF-8, and such a value counts as not set rather than
  // being repaired.
  const auto env = environment_of({{"SET", " \t value \xE3\x80\x80"},
                                   {"BLANK", " \xC2\xA0\n"},
                                   {"EMPTY", ""},
                                   {"BAD", "abc\xFF"}});
  EXPECT_EQ(read_env_setting("SET", env), "value");
  EXPECT_EQ(read_env_setting("BLANK", env), std::nullopt);
  EXPECT_EQ(read_env_setting("EMPTY", env), std::nullopt);
  EXPECT_EQ(read_env_setting("BAD", env), std::nullopt);
  EXPECT_EQ(read_env_setting("UNSET", env), std::nullopt);
}

TEST(ParseConfigFile, Table) {
  struct Case {
    std::string text;
    bool readable;
    FileConfig expected{};
  };
  // An object may leave out names, hold null or carry unknown members, but a repeated name or a
  // wrong type makes the whole file unreadable. The array form needs exactly three items in the
  // order API base, issuer, client id: two or four are refused. Blank strings come through
  // unchanged, which keeps "set to nothing" apart from "not set". A leading byte order mark is
  // refused too.
  const Case cases[] = {
      {R"({"apiBaseUrl":null,"other":[1,{"a":[]}]})", true, {}},
      {R"({"apiBaseUrl":"","oauthIssuer":"  ","oauthClientId":"c"})", true, {"", "  ", "c"}},
      {" [\"https://x.test\", null, null] \n", true, {"https://x.test", {}, {}}},
      {R"({"ApiBaseUrl":"ignored"})", true, {}},
      {R"({"apiBaseUrl":"a","apiBaseUrl":"b"})", false},
      {R"({"apiBaseUrl":1})", false},
      {R"({"oauthIssuer":true})", false},
      {R"({"oauthClientId":{}})", false},
      {R"({"apiBaseUrl":[]})", false},
      {R"({} x)", false},
      {R"(["a",null])", false},
      {R"(["a",null,null,null])", false},
      {R"(["a",null,null,])", false},
      {R"(["a",1,null])", false},
      {R"("https://x.test")", false},
      {"", false},
      {"\xEF\xBB\xBF{}", false},
      {"{\"apiBaseUrl\":\"\xC3\"}", false},
  };
  for (const auto& c : cases) {
    const auto config = parse_config_file(c.text);
    // Stops the test at the first mismatch, so the field checks below run only on a config that
    // exists. Rows marked unreadable leave the loop on the next line, and their default expected
    // value is not looked at.
    ASSERT_EQ(config.has_value(), c.readable) << c.text;
    if (!config) continue;
    EXPECT_EQ(config->api_base_url, c.expected.api_base_url) << c.text;
    EXPECT_EQ(config->oauth_issuer, c.expected.oauth_issuer) << c.text;
    EXPECT_EQ(config->oauth_client_id, c.expected.oauth_client_id) << c.text;
  }
}

TEST(ValidateApiBase, Table) {
  struct Case {
    std::string input;
    std::optional<std::string> stored;
  };
  const Case cases[] = {
      {"https://api.example.test", "https://api.example.test"},
      {"  https://API.Example.TEST/v1/ \n", "https://api.example.test/v1"},
      {"https://api.example.test/v1//", "https://api.example.test/v1/"},
      {"http://localhost:8080", "http://localhost:8080"},
      {"http://127.0.0.1:1/", "http://127.0.0.1:1"},
      {"https://api.example.test/#frag", "https://api.example.test/#frag"},
      {"http://api.example.test", std::nullopt},
      {"http://[::1]:8080", std::nullopt},
      {"ftp://api.example.test", std::nullopt},
      {"https://user@api.example.test", std::nullopt},
      {"https://:secret@api.example.test", std::nullopt},
      {"https://api.example.test/?", std::nullopt},
      {"https://api.example.test/?a=1", std::nullopt},
      {"", std::nullopt},
      {"not a url", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(validate_api_base(c.input), c.stored) << c.input;
}

TEST(ValidateOAuthSettings, Issuer) {
  struct Case {
    std::string issuer;
    std::optional<std::string> stored;
  };
  const Case cases[] = {
      {"https://auth.example.test", "https://auth.example.test"},
      {" https://Auth.Example.test/// ",
       "https://Auth.Example.test"},  // as written, not normalised
      {"http://127.0.0.1:9000", "http://127.0.0.1:9000"},
      {"http://localhost:9000", std::nullopt},
      {"http://auth.example.test", std::nullopt},
      {"https://auth.example.test/tenant", std::nullopt},
      {"https://auth.example.test/#f", std::nullopt},
      {"https://auth.example.test/?q", std::nullopt},
      {"https://user@auth.example.test", std::nullopt},
      {"ws://auth.example.test", std::nullopt},
      {"///", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto config = validate_oauth_settings(c.issuer, "client");
    // Once this holds, a non-null config means the row has a stored value, so reading *c.stored
    // below is valid.
    ASSERT_EQ(config != nullptr, c.stored.has_value()) << c.issuer;
    if (config) {
      EXPECT_EQ(config->issuer, *c.stored) << c.issuer;
    }
  }
}

// 200 letters are accepted and 201 refused. Blanks at the ends are trimmed, but blanks or control
// characters inside refuse the id, U+00A0 and U+0085 included. Other non-ASCII letters are fine.
// Some literals are split because a hex escape takes in every hex digit after it, so "\xA0b" would
// be read as one escape.
TEST(ValidateOAuthSettings, ClientId) {
  struct Case {
    std::string client_id;
    std::optional<std::string> stored;
  };
  const Case cases[] = {
      {std::string(200, 'a'), std::string(200, 'a')},
      {std::string(201, 'a'), std::nullopt},
      {"  abc\t", "abc"},
      {"", std::nullopt},
      {" \xC2\xA0 ", std::nullopt},
      {"a b", std::nullopt},
      {"a\tb", std::nullopt},
      {"a\xC2\xA0"
       "b",
       std::nullopt},
      {"a\x01"
       "b",
       std::nullopt},
      {"a\xC2\x85"
       "b",
       std::nullopt},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
  };
  for (const auto& c : cases) {
    const auto config = validate_oauth_settings("https://auth.example.test", c.client_id);
    ASSERT_EQ(config != nullptr, c.stored.has_value()) << c.client_id;
    if (config) {
      EXPECT_EQ(config->client_id, *c.stored);
    }
  }
}

TEST_F(ConfigFiles, DefaultsWhenNothingIsConfigured) {
  const auto [config, errors] = load({});
  EXPECT_EQ(config.api_base_url, "https://api.example.test");
  ASSERT_TRUE(config.oauth_config);
  EXPECT_EQ(config.oauth_config->issuer, "https://auth.example.test");
  EXPECT_EQ(config.oauth_config->client_id, "QvDesktop2026Cli");
  EXPECT_EQ(errors, "");
}

// Uses the defaults compiled into this build instead of kDefaults, so a build set up with an
// address or client id that the validators refuse fails here.
TEST_F(ConfigFiles, BuiltInDefaultsOfThisBuildAreUsable) {
  const auto defaults = built_in_defaults();
  std::ostringstream errors;
  const auto config = load_desktop_config(environment_of({}), defaults, errors);
  EXPECT_TRUE(config.api_base_url);
  EXPECT_TRUE(config.oauth_config);
  EXPECT_EQ(errors.str(), "");
}

// A blank value counts as unset. If it were taken as a path, opening it would fail and write the
// unreadable line.
TEST_F(ConfigFiles, BlankFileVariableReadsNoFile) {
  const auto [config, errors] = load({{"QUORVANE_DESKTOP_CONFIG", "  \t"}});
  EXPECT_EQ(config.api_base_url, "https://api.example.test");
  EXPECT_EQ(errors, "");
}

// A broken file is not skipped in favour of the other sources: every run also sets a good API
// address in the environment, and it is still not used.
TEST_F(ConfigFiles, UnreadableFileSwitchesEverythingOffWithOneLine) {
  // The write() calls run while the array is built, so those files exist before the loop starts;
  // missing.json is named but never created.
  const std::string cases[] = {
      (dir_ / "missing.json").string(),
      dir_.string(),  // a folder
      write("dup.json", R"({"apiBaseUrl":"https://a.test","apiBaseUrl":"https://b.test"})"),
      write("number.json", R"({"apiBaseUrl":5})"),
      write("trailing.json", R"({"apiBaseUrl":null}, )"),
      write("short.json", R"(["https://a.test",null])"),
      write("empty.json", ""),
  };
  for (const auto& path : cases) {
    const auto [config, errors] = load(
        {{"QUORVANE_DESKTOP_CONFIG", path}, {"QUORVANE_API_BASE_URL", "https://env.example.test"}});
    EXPECT_EQ(config.api_base_url, std::nullopt) << path;
    EXPECT_EQ(config.oauth_config, nullptr) << path;
    EXPECT_EQ(errors, kUnreadableLine) << path;
  }
}

// Each setting is chosen separately. The API base is null in the file and so falls to the default,
// the issuer is in both and the environment wins, and the client id comes from the file alone. The
// blanks around the path are trimmed before the file is opened.
TEST_F(ConfigFiles, SourcesMergeFileThenEnvironmentThenDefaults) {
  const auto file =
      write("config.json", R"({"apiBaseUrl":null,"oauthIssuer":"https://file-auth.test",
      "oauthClientId":"fileclient","extra":{"nested":[1,2]}})");
  const auto [config, errors] = load({{"QUORVANE_DESKTOP_CONFIG", " " + file + " "},
                                      {"QUORVANE_OAUTH_ISSUER", " https://env-auth.test/ "}});
  EXPECT_EQ(config.api_base_url, "https://api.example.test");
  ASSERT_TRUE(config.oauth_config);
  EXPECT_EQ(config.oauth_config->issuer, "https://env-auth.test");
  EXPECT_EQ(config.oauth_config->client_id, "fileclient");
  EXPECT_EQ(errors, "");
}

// The two nulls leave their settings open, so sign-in still gets the default issuer.
TEST_F(ConfigFiles, ArrayFileSetsOnlyTheApiBase) {
  const auto file = write("config.json", R"(["http://localhost:5173/", null, null])");
  const auto [config, errors] = load({{"QUORVANE_DESKTOP_CONFIG", file}});
  EXPECT_EQ(config.api_base_url, "http://localhost:5173");
  ASSERT_TRUE(config.oauth_config);
  EXPECT_EQ(config.oauth_config->issuer, "https://auth.example.test");
}

// An empty string is a value, unlike null, so it blocks the default and then fails validation.
TEST_F(ConfigFiles, EmptyApiBaseInTheFileIsKeptAndRefused) {
  const auto file = write("config.json", R"({"apiBaseUrl":""})");
  const auto [config, errors] = load({{"QUORVANE_DESKTOP_CONFIG", file}});
  EXPECT_EQ(config.api_base_url, std::nullopt);
  EXPECT_EQ(config.oauth_config, nullptr);
  EXPECT_EQ(errors, kNoApiLine);
}

// The same bad file as in the test above, but the environment value replaces it before validation,
// so nothing is reported.
TEST_F(ConfigFiles, EnvironmentReplacesAFileValue) {
  const auto file = write("config.json", R"({"apiBaseUrl":""})");
  const auto [config, errors] = load(
      {{"QUORVANE_DESKTOP_CONFIG", file}, {"QUORVANE_API_BASE_URL", "https://env.example.test/"}});
  EXPECT_EQ(config.api_base_url, "https://env.example.test");
  EXPECT_EQ(errors, "");
}

// The default issuer and client id are usable here, so the missing sign-in config comes from the
// refused API base alone.
TEST_F(ConfigFiles, RefusedApiBaseSwitchesSignInOffToo) {
  const auto [config, errors] = load({{"QUORVANE_API_BASE_URL", "http://api.example.test"}});
  EXPECT_EQ(config.api_base_url, std::nullopt);
  EXPECT_EQ(config.oauth_config, nullptr);
  EXPECT_EQ(errors, kNoApiLine);
}

TEST_F(ConfigFiles, UnusableOAuthSettingsAreSilentAndKeepTheApiBase) {
  // Each run spoils one sign-in setting and leaves the other at its good default, so either one
  // alone must switch sign-in off.
  for (const auto& [name, value] : std::initializer_list<std::pair<std::string, std::string>>{
           {"QUORVANE_OAUTH_ISSUER", "http://localhost:9000"},
           {"QUORVANE_DESKTOP_OAUTH_CLIENT_ID", "has space"}}) {
    const auto [config, errors] = load({{name, value}});
    EXPECT_EQ(config.api_base_url, "https://api.example.test") << name;
    EXPECT_EQ(config.oauth_config, nullptr) << name;
    EXPECT_EQ(errors, "") << name;
  }
}

}  // namespace
}  // namespace quorvane::shell
