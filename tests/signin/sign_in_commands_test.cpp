// The sign-in, organisation switch and sign-out commands.
#include "signin/sign_in_commands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <thread>

#include "sign_in_test_env.h"
#include "signin/sign_in_error.h"
#include "signin/stored_credentials.h"
#include "signin/token_cache.h"
#include "signin/token_endpoint.h"

namespace quorvane::signin {
namespace {

using namespace std::chrono_literals;
using testing::IdentityProviderStandIn;

constexpr std::uint64_t kFarFuture = 4102444800;  // 2100-01-01
// The sentence that belongs to CredentialStoreFailed. sign_in carries it inside an outcome object,
// while sign_out returns it as the command's error.
constexpr std::string_view kStoreMessage =
    "Quorvane could not access the saved sign-in on this Windows desktop.";

using Command = commands::CommandAnswer (*)(shell::AppState&, const SignInCommandOptions&);

// Gives answers and refusals one comparable form: the JSON text, or "error: " followed by the
// message.
std::string dump(const commands::CommandAnswer& answer) {
  return answer ? answer->dump() : "error: " + answer.error();
}

// GoogleTest builds a new fixture for each test, so the saved entry, the cached token and the
// provider's request logs do not carry over from one test to the next.
class SignInCommandsTest : public ::testing::Test {
 protected:
  // The returned options point at this fixture's standard_error, so they must not be used after
  // the fixture is gone. The time limit bounds the wait for the browser's callback.
  SignInCommandOptions options() {
    SignInCommandOptions o;
    o.browser.listener.time_limit = 30s;
    o.standard_error = &standard_error;
    return o;
  }
  // Copies the token while holding the mutex that guards the cache, so the result stays valid
  // after the lock is released. Empty means that nothing is cached.
  std::optional<std::string> cached() {
    std::lock_guard lock(world.state.token_cache.cached_token_mutex);
    if (!world.state.token_cache.cached_token) return std::nullopt;
    return world.state.token_cache.cached_token->access_token;
  }
  std::uint64_t now() { return *unix_now(); }
  // Binary mode keeps line ends as written, so a comparison with "disabled\n" would notice a
  // carriage return. A missing file reads as empty text.
  std::string flag_file() {
    std::ifstream in(world.state.automatic_sign_in_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  testing::SignInWorld world;
  std::ostringstream standard_error;
};

TEST_F(SignInCommandsTest, SignInRestoresAValidCachedTokenWithoutTheStore) {
  // The cached token has an hour left, which is enough for sign_in to finish without the store,
  // the provider or the browser.
  cache_access_token(world.state.token_cache, "cached", now() + 3600);
  EXPECT_EQ(dump(sign_in(world.state, options())), R"({"outcome":"restored","message":null})");
  EXPECT_EQ(world.store->calls(), 0);
  EXPECT_TRUE(world.provider.token_requests.empty());
  EXPECT_TRUE(world.browser->opened_urls.empty());
  EXPECT_TRUE(world.state.signed_in);
}

TEST_F(SignInCommandsTest, SignInRestoresAfterARefresh) {
  // The access token ran out ten seconds ago, so the restore has to spend the saved refresh token
  // at the provider.
  world.save("expired", "saved-refresh", now() - 10);
  EXPECT_EQ(dump(sign_in(world.state, options())), R"({"outcome":"restored","message":null})");
  ASSERT_EQ(world.provider.token_requests.size(), 1u);
  EXPECT_EQ(world.provider.token_requests[0]["grant_type"], "refresh_token");
  // The cache now holds the provider's new token and not the expired one that was saved.
  EXPECT_EQ(cached(), "refreshed-access");
  EXPECT_TRUE(world.browser->opened_urls.empty());
  EXPECT_TRUE(world.state.signed_in);
}

// Every way the restore can fail short of a store failure falls back to the browser.
struct FallbackCase {
  std::string name;
  // When true, an expired entry is stored first, which forces a refresh. When false, there is no
  // refresh token to send and refresh_answer plays no part.
  bool saved;
  IdentityProviderStandIn::Answer refresh_answer;
};
// Names the case in test output instead of dumping its bytes.
void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }

// The base fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would add a second Test base.
class SignInFallbackTest : public SignInCommandsTest,
                           public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(SignInFallbackTest, OpensTheBrowser) {
  if (GetParam().saved) world.save("expired", "saved-refresh", now() - 10);
  world.provider.refresh_answer = GetParam().refresh_answer;
  EXPECT_EQ(dump(sign_in(world.state, options())), R"({"outcome":"browser","message":null})");
  EXPECT_EQ(world.browser->opened_urls.size(), 1u);
  EXPECT_EQ(cached(), "issued-access");
  // value_or turns a missing entry into empty text, which does not parse, so the failure surfaces
  // at the ASSERT instead of in a dereference of an empty optional.
  const auto saved = read_stored_credentials_json(world.saved().value_or(""));
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->access_token, "issued-access");
  EXPECT_EQ(saved->refresh_token, "issued-refresh");
  EXPECT_TRUE(world.state.signed_in);
}

// The rows cover no entry at all, a grant the provider rejects, a server error and a 200 without
// tokens. The lambda makes each row's name the end of the test's name, so names must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Restores, SignInFallbackTest,
    ::testing::Values(FallbackCase{"NothingSaved", false, {200, ""}},
                      FallbackCase{"InvalidGrant", true, {400, R"({"error":"invalid_grant"})"}},
                      FallbackCase{"RefreshRefused", true, {500, "{}"}},
                      FallbackCase{"UnusableAnswer", true, {200, "{}"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(SignInCommandsTest, SignInReportsAStoreFailureWithoutTheBrowser) {
  // An unreadable store is not the same as an empty one: sign_in stops there and answers with an
  // outcome and a message, where NothingSaved goes on to the browser.
  world.store->fail_read = true;
  EXPECT_EQ(dump(sign_in(world.state, options())),
            R"({"outcome":"credential_access_denied","message":")" + std::string(kStoreMessage) +
                R"("})");
  EXPECT_TRUE(world.browser->opened_urls.empty());
  EXPECT_FALSE(world.state.signed_in);
}

TEST_F(SignInCommandsTest, SignInWithoutABrowserSavesNothing) {
  // A browser that does not open is a plain command error, not an outcome object, and neither the
  // state nor the store is touched.
  world.browser->available = false;
  EXPECT_EQ(dump(sign_in(world.state, options())), "error: The browser could not be opened.");
  EXPECT_FALSE(world.state.signed_in);
  EXPECT_FALSE(world.saved().has_value());
}

TEST_F(SignInCommandsTest, CommandsWithoutSignInConfigured) {
  world.state.oauth_config = nullptr;
  // sign_out is left out because it also works without a configuration, as the NotConfigured rows
  // of SignOutTest show.
  const Command commands[] = {&sign_in, &sign_in_browser, &switch_organization};
  for (const Command command : commands) {
    EXPECT_EQ(dump(command(world.state, options())), "error: Sign-in is not configured.");
  }
  EXPECT_TRUE(world.browser->opened_urls.empty());
  // The early return must release the sign-in lock too, or the next command would be told that a
  // sign-in is already in progress.
  EXPECT_TRUE(world.sign_in_lock_is_free());
}

TEST_F(SignInCommandsTest, BrowserSignInReplacesTheSavedSignIn) {
  // Both the saved and the cached token are valid until 2100. sign_in would restore them, so this
  // shows that sign_in_browser goes to the browser regardless.
  world.save("old-access", "old-refresh", kFarFuture);
  cache_access_token(world.state.token_cache, "old-access", kFarFuture);
  EXPECT_EQ(dump(sign_in_browser(world.state, options())), "null");
  EXPECT_EQ(cached(), "issued-access");
  EXPECT_EQ(read_stored_credentials_json(world.saved().value_or(""))->refresh_token,
            "issued-refresh");
  // Replacing a sign-in does not revoke the old refresh token at the provider; in these tests a
  // revocation request comes from sign_out.
  EXPECT_TRUE(world.provider.revocation_requests.empty());
  EXPECT_TRUE(world.state.signed_in);
}

TEST_F(SignInCommandsTest, CancelledOrganizationSwitchKeepsEverything) {
  // The first switch succeeds and supplies the sign-in that the cancelled one must leave alone,
  // hence the ASSERT.
  ASSERT_EQ(dump(switch_organization(world.state, options())), "null");
  const auto saved = world.saved();
  world.provider.refuse_consent = true;
  EXPECT_EQ(dump(switch_organization(world.state, options())), "error: Sign-in was cancelled.");
  // Compares the whole stored text, so a change to the refresh token or the expiry would be
  // noticed as well.
  EXPECT_EQ(world.saved(), saved);
  EXPECT_EQ(cached(), "issued-access");
  EXPECT_TRUE(world.state.signed_in);
}

// A launcher that, while the browser is "open", lets other threads try every sign-in command.
class CompetingLauncher : public shell::BrowserLauncher {
 public:
  // Keeps a reference to the state, which must therefore outlive this launcher, and wraps the
  // world's own browser so that the outer sign-in can still complete.
  CompetingLauncher(shell::AppState& state, std::shared_ptr<shell::BrowserLauncher> browser)
      : state_(state), browser_(std::move(browser)) {}
  // Called in the middle of a running command, so the sign-in lock is held throughout. The rival
  // commands run on their own thread and are joined before the URL is passed on, which guarantees
  // that they meet the held lock and not a finished sign-in.
  bool open(const std::string& url) override {
    std::thread other([this] {
      const Command commands[] = {&sign_in, &sign_in_browser, &switch_organization, &sign_out};
      for (const Command command : commands) {
        answers.push_back(dump(command(state_, SignInCommandOptions{})));
      }
    });
    other.join();
    return browser_->open(url);
  }
  // Filled by the helper thread and read after its join, so it needs no lock of its own.
  std::vector<std::string> answers;

 private:
  shell::AppState& state_;
  std::shared_ptr<shell::BrowserLauncher> browser_;
};

TEST_F(SignInCommandsTest, ASecondCommandIsRefusedWhileOneRuns) {
  // Gives the competing sign_out something to delete, so a sign-out that was not refused would
  // have an effect.
  world.save("kept-access", "kept-refresh", kFarFuture);
  auto competing = std::make_shared<CompetingLauncher>(world.state, world.browser);
  world.state.browser_launcher = competing;
  EXPECT_EQ(dump(sign_in_browser(world.state, options())), "null");
  // One refusal for each of the four commands. A command that got through would put a different
  // text in its place.
  EXPECT_EQ(competing->answers,
            std::vector<std::string>(4, "error: Sign-in is already in progress."));
  // The refused sign-out changed nothing: the new sign-in stands.
  EXPECT_EQ(read_stored_credentials_json(world.saved().value_or(""))->access_token,
            "issued-access");
  EXPECT_TRUE(world.state.signed_in);
  EXPECT_TRUE(world.sign_in_lock_is_free());
}

// One sign-out scenario: the first fields arrange the world, while answer and revocation_requests
// are what must come out of it.
struct SignOutCase {
  std::string name;
  bool configured;
  bool saved;
  int revocation_status;  // 0: the endpoint cannot be reached
  std::string answer;
  // Requests that actually reached the provider. An unreachable endpoint counts 0 although there
  // was a grant to revoke.
  std::size_t revocation_requests;
};
// Names the case in test output instead of dumping its bytes.
void PrintTo(const SignOutCase& c, std::ostream* os) { *os << c.name; }

class SignOutTest : public SignInCommandsTest, public ::testing::WithParamInterface<SignOutCase> {};

TEST_P(SignOutTest, DeletesTheSavedSignInAndSwitchesEverythingOff) {
  const SignOutCase& c = GetParam();
  if (c.saved) world.save("saved-access", "saved-refresh", kFarFuture);
  if (!c.configured) world.state.oauth_config = nullptr;
  // Status 0 points the configuration at a local port where no connection is expected to succeed.
  // This runs after the configured check and replaces oauth_config, so a row with configured false
  // and status 0 would end up configured.
  if (c.revocation_status == 0) {
    world.state.oauth_config =
        std::make_shared<shell::OAuthConfig>(shell::OAuthConfig{"http://127.0.0.1:1", "id"});
  } else {
    world.provider.revocation_status = c.revocation_status;
  }
  // Everything that sign-out has to clear is switched on first; otherwise the checks for false and
  // empty below would pass without it doing anything.
  cache_access_token(world.state.token_cache, "saved-access", kFarFuture);
  world.state.signed_in = true;
  world.state.automatic_sign_in = true;
  world.state.restore_state = {true, true};

  EXPECT_EQ(dump(sign_out(world.state, options())), c.answer);
  EXPECT_EQ(world.provider.revocation_requests.size(), c.revocation_requests);
  if (c.revocation_requests == 1) {
    // The refresh token is what gets revoked; the saved access token does not appear in the
    // request.
    EXPECT_EQ(world.provider.revocation_requests[0],
              (testing::FormParams{{"token", "saved-refresh"},
                                   {"token_type_hint", "refresh_token"},
                                   {"client_id", "QvDesktopTest001"}}));
  }
  // From here on the expectations are the same for each row: a refused, redirected or impossible
  // revocation still leaves this computer signed out.
  EXPECT_FALSE(world.saved().has_value());
  EXPECT_EQ(cached(), std::nullopt);
  EXPECT_FALSE(world.state.signed_in);
  EXPECT_FALSE(world.state.automatic_sign_in);
  EXPECT_FALSE(world.state.restore_state.restore_attempted);
  EXPECT_FALSE(world.state.restore_state.restore_succeeded);
  EXPECT_EQ(flag_file(), "disabled\n");
  EXPECT_EQ(standard_error.str(), "");
}

// A 2xx status gives "revoked". A refusal, a redirect, an unreachable endpoint or a missing
// configuration gives "unavailable". With nothing saved the answer is "absent", configured or not,
// and no request is sent.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, SignOutTest,
    ::testing::Values(
        SignOutCase{"Revoked", true, true, 200, R"({"revocation":"revoked"})", 1},
        SignOutCase{"RevokedNoContent", true, true, 204, R"({"revocation":"revoked"})", 1},
        SignOutCase{"Refused", true, true, 400, R"({"revocation":"unavailable"})", 1},
        SignOutCase{"Redirected", true, true, 302, R"({"revocation":"unavailable"})", 1},
        SignOutCase{"Unreachable", true, true, 0, R"({"revocation":"unavailable"})", 0},
        SignOutCase{"NothingSaved", true, false, 200, R"({"revocation":"absent"})", 0},
        SignOutCase{"NotConfigured", false, true, 200, R"({"revocation":"unavailable"})", 0},
        SignOutCase{"NotConfiguredNothingSaved", false, false, 200, R"({"revocation":"absent"})",
                    0}),
    [](const auto& info) { return info.param.name; });

TEST_F(SignInCommandsTest, SignOutWithAFailingStoreChangesNothing) {
  // Pointers to members pick which store operation fails: the read of the entry in the first pass,
  // its removal in the second.
  for (auto fail :
       {&testing::FakeCredentialStore::fail_read, &testing::FakeCredentialStore::fail_erase}) {
    // Each pass needs its own world, since the fixture's is shared by both and a failure switch
    // set in the first would still be on in the second.
    testing::SignInWorld fresh;
    fresh.save("saved-access", "saved-refresh", kFarFuture);
    cache_access_token(fresh.state.token_cache, "saved-access", kFarFuture);
    fresh.state.signed_in = true;
    fresh.state.automatic_sign_in = true;
    (*fresh.store).*fail = true;
    EXPECT_EQ(dump(sign_out(fresh.state, options())), "error: " + std::string(kStoreMessage));
    // The grant is revoked only once it is no longer saved: a kept sign-in stays usable.
    EXPECT_TRUE(fresh.provider.revocation_requests.empty());
    EXPECT_TRUE(fresh.state.signed_in);
    EXPECT_TRUE(fresh.state.automatic_sign_in);
    // The flag file was not even created, so the command stopped before its step that switches
    // automatic sign-in off.
    EXPECT_FALSE(std::filesystem::exists(fresh.state.automatic_sign_in_path));
    // Locks and reads the cache directly because cached() looks at the fixture's world, not at
    // this one.
    std::lock_guard lock(fresh.state.token_cache.cached_token_mutex);
    EXPECT_TRUE(fresh.state.token_cache.cached_token.has_value());
    EXPECT_TRUE(fresh.sign_in_lock_is_free());
  }
}

TEST_F(SignInCommandsTest, SignOutReportsAnUnwritableFlagFileOnStandardError) {
  // The data folder cannot be created: a file stands where it should be.
  std::ofstream(world.folder.path() / "io.quorvane.app") << "in the way";
  world.state.automatic_sign_in = true;
  // Failing to write the flag does not fail the command: with nothing saved the answer is still
  // "absent".
  EXPECT_EQ(dump(sign_out(world.state, options())), R"({"revocation":"absent"})");
  EXPECT_EQ(standard_error.str(),
            "Quorvane desktop automatic sign-in: Automatic sign-in could not be saved.\n");
  // The setting is off in memory even though the file could not record it.
  EXPECT_FALSE(world.state.automatic_sign_in);
}

}  // namespace
}  // namespace quorvane::signin
