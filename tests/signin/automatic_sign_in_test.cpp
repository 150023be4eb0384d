// The automatic sign-in flag file, its command and the one-time restore.
#include "signin/automatic_sign_in.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>

#include "sign_in_test_env.h"
#include "signin/sign_in_commands.h"
#include "signin/stored_credentials.h"
#include "signin/token_cache.h"
#include "signin/token_endpoint.h"

namespace quorvane::signin {
namespace {

using testing::IdentityProviderStandIn;

// Runs the automatic sign-in code against a new temporary folder or SignInWorld in each test, so
// no flag file, saved credentials or cached token carries over. The first three tests write the
// flag, directly or through the command. The others call restore_sign_in_once and read its outcome
// from the returned bool, the signed_in flag and the restore_state record. Call counts on the fake
// store and the list of token requests show whether an attempt really ran, which the returned bool
// alone cannot tell.
constexpr std::uint64_t kFarFuture = 4102444800;

// Binary mode keeps the bytes as written, so the trailing newline is compared too. A file that
// cannot be opened gives an empty string, which matches neither flag text.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(AutomaticSignInFileTest, WritesTheFlagThroughATemporaryFile) {
  testing::TemporaryFolder folder;
  // The test never creates folders a and b, so the write has to create its missing parents.
  const auto flag = folder.path() / "a" / "b" / "automatic-sign-in";
  ASSERT_TRUE(write_automatic_sign_in(flag, true).has_value());
  EXPECT_EQ(read_file(flag), "enabled\n");
  // The second write must replace the text, not append to it: the file goes from "enabled\n" to
  // exactly "disabled\n".
  ASSERT_TRUE(write_automatic_sign_in(flag, false).has_value());
  EXPECT_EQ(read_file(flag), "disabled\n");
  // Nothing but the flag file stays behind.
  const auto entries = std::filesystem::directory_iterator(folder.path() / "a" / "b");
  EXPECT_EQ(std::distance(begin(entries), end(entries)), 1);
}

TEST(AutomaticSignInFileTest, FailuresGiveTheOneSentence) {
  testing::TemporaryFolder folder;
  // The unnamed stream is destroyed at the end of the statement, so the file is flushed and closed
  // before it is used as a parent path.
  std::ofstream(folder.path() / "file") << "x";
  // No parent folder; a parent that is a file; a flag path that is a folder.
  std::filesystem::create_directories(folder.path() / "taken" / "automatic-sign-in");
  for (const auto& path :
       {std::filesystem::path("automatic-sign-in"), folder.path() / "file" / "automatic-sign-in",
        folder.path() / "taken" / "automatic-sign-in"}) {
    // The three paths fail for different reasons, yet the caller gets the same text without path
    // or system error. The path is streamed here only to tell which one broke the expectation.
    EXPECT_EQ(write_automatic_sign_in(path, true),
              std::unexpected(std::string("Automatic sign-in could not be saved.")))
        << path;
  }
}

TEST(AutomaticSignInFileTest, CommandKeepsTheFlagWhenTheFileCannotBeWritten) {
  testing::SignInWorld world;
  EXPECT_EQ(set_automatic_sign_in(world.state, true), commands::CommandAnswer(Json(nullptr)));
  EXPECT_TRUE(world.state.automatic_sign_in);
  EXPECT_EQ(read_file(world.state.automatic_sign_in_path), "enabled\n");

  // A regular file now stands where the parent folder was, so the next write can neither use nor
  // create that folder. The folder has to go first because a stream cannot open a path that is a
  // folder.
  std::filesystem::remove_all(world.state.automatic_sign_in_path.parent_path());
  std::ofstream(world.state.automatic_sign_in_path.parent_path()) << "in the way";
  EXPECT_EQ(set_automatic_sign_in(world.state, false),
            commands::CommandAnswer(std::unexpected("Automatic sign-in could not be saved.")));
  // Still the value from the first call. If the flag in memory changed before the write succeeded,
  // the running program would show a setting that was never saved.
  EXPECT_TRUE(world.state.automatic_sign_in);
  // Switching it on neither signed in nor touched the saved sign-in.
  EXPECT_FALSE(world.state.signed_in);
  EXPECT_EQ(world.store->calls(), 0);
}

// One row per outcome of the restore attempt.
struct RestoreCase {
  std::string name;
  // Also the expected restore_attempted: an attempt is recorded whenever the setting is on, even
  // if it then fails.
  bool automatic;
  bool configured;
  // ValidSaved expires 3600 seconds from now and ExpiredSaved expired one second ago.
  enum { Nothing, ValidSaved, ExpiredSaved } saved;
  // Matters only in rows that reach a refresh; the others carry kRefreshed as filler.
  IdentityProviderStandIn::Answer refresh_answer;
  bool store_fails;
  // Expected return value of both calls, and expected signed_in and restore_succeeded.
  bool restored;
  // Of the rows that start with saved credentials, only InvalidGrant expects them to be gone.
  bool saved_afterwards;
};
// Names the case in test output instead of dumping its bytes.
void PrintTo(const RestoreCase& c, std::ostream* os) { *os << c.name; }

class RestoreTest : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(RestoreTest, AnswersAndRecordsTheOutcome) {
  const RestoreCase& c = GetParam();
  testing::SignInWorld world;
  // One clock reading serves both expiry times, so the offsets stay exact.
  const std::uint64_t now = *unix_now();
  if (c.saved == RestoreCase::ValidSaved) world.save("saved-access", "refresh", now + 3600);
  if (c.saved == RestoreCase::ExpiredSaved) world.save("expired", "refresh", now - 1);
  if (!c.configured) world.state.oauth_config = nullptr;
  world.provider.refresh_answer = c.refresh_answer;
  world.store->fail_read = c.store_fails;
  world.state.automatic_sign_in = c.automatic;

  EXPECT_EQ(restore_sign_in_once(world.state), c.restored);
  EXPECT_EQ(world.state.signed_in, c.restored);
  EXPECT_EQ(world.saved().has_value(), c.saved_afterwards);
  EXPECT_EQ(world.state.restore_state.restore_attempted, c.automatic);
  EXPECT_EQ(world.state.restore_state.restore_succeeded, c.restored);
  // With the setting off, the store must not even be read. The helpers save() and saved() have
  // already run here and do not count as calls.
  if (!c.automatic) {
    EXPECT_EQ(world.store->calls(), 0);
  }

  // A second call answers from the record without another attempt.
  const int calls = world.store->calls();
  const std::size_t requests = world.provider.token_requests.size();
  // For a failed row such as NothingSaved, false has to come from the record: the counts below
  // would grow if the store or the provider were asked again.
  EXPECT_EQ(restore_sign_in_once(world.state), c.restored);
  EXPECT_EQ(world.store->calls(), calls);
  EXPECT_EQ(world.provider.token_requests.size(), requests);
}

// The body carries no new refresh token, so the Refreshed row also covers a provider that leaves
// the old one in use.
const IdentityProviderStandIn::Answer kRefreshed{
    200, IdentityProviderStandIn::token_body("refreshed", std::nullopt, 3600)};

// A failed refresh still counts as restored, with the saved credentials kept, unless the provider
// answers invalid_grant. So status 400 with access_denied gives true and true, while 400 with
// invalid_grant gives false and false. Without a configuration an expired saved entry is enough,
// but a failing store read gives false either way. The closing lambda turns each name into part of
// the test name, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, RestoreTest,
    ::testing::Values(
        RestoreCase{"Off", false, true, RestoreCase::ValidSaved, kRefreshed, false, false, true},
        RestoreCase{"ValidSaved", true, true, RestoreCase::ValidSaved, kRefreshed, false, true,
                    true},
        RestoreCase{"Refreshed", true, true, RestoreCase::ExpiredSaved, kRefreshed, false, true,
                    true},
        RestoreCase{"NothingSaved", true, true, RestoreCase::Nothing, kRefreshed, false, false,
                    false},
        RestoreCase{"InvalidGrant",
                    true,
                    true,
                    RestoreCase::ExpiredSaved,
                    {400, R"({"error":"invalid_grant"})"},
                    false,
                    false,
                    false},
        RestoreCase{
            "RefreshRefused", true, true, RestoreCase::ExpiredSaved, {500, ""}, false, true, true},
        RestoreCase{"AccessDenied",
                    true,
                    true,
                    RestoreCase::ExpiredSaved,
                    {400, R"({"error":"access_denied"})"},
                    false,
                    true,
                    true},
        RestoreCase{"UnusableAnswer",
                    true,
                    true,
                    RestoreCase::ExpiredSaved,
                    {200, "[]"},
                    false,
                    true,
                    true},
        RestoreCase{"StoreFails", true, true, RestoreCase::ValidSaved, kRefreshed, true, false,
                    true},
        RestoreCase{"NotConfiguredSaved", true, false, RestoreCase::ExpiredSaved, kRefreshed, false,
                    true, true},
        RestoreCase{"NotConfiguredNothing", true, false, RestoreCase::Nothing, kRefreshed, false,
                    false, false},
        RestoreCase{"NotConfiguredStoreFails", true, false, RestoreCase::ValidSaved, kRefreshed,
                    true, false, true}),
    [](const auto& info) { return info.param.name; });

TEST(RestoreOnceTest, ValidSavedTokenIsCachedWithoutARequest) {
  testing::SignInWorld world;
  world.state.automatic_sign_in = true;
  world.save("saved-access", "refresh", *unix_now() + 3600);
  EXPECT_TRUE(restore_sign_in_once(world.state));
  EXPECT_TRUE(world.provider.token_requests.empty());
  // The token was loaded unchanged, so there is nothing to write back.
  EXPECT_EQ(world.store->writes, 0);
  EXPECT_EQ(cached_access_token(world.state.token_cache, *unix_now()), "saved-access");
}

TEST(RestoreOnceTest, SignedInOrCachedAnswersTrueWithoutAnAttempt) {
  testing::SignInWorld world;
  world.state.automatic_sign_in = true;
  world.state.signed_in = true;
  EXPECT_TRUE(restore_sign_in_once(world.state));

  // Cleared so that the second call can answer true only because of the cached token.
  world.state.signed_in = false;
  cache_access_token(world.state.token_cache, "cached", kFarFuture);
  EXPECT_TRUE(restore_sign_in_once(world.state));
  EXPECT_FALSE(world.state.signed_in);  // the cache alone does not sign in
  // Neither shortcut uses up the single attempt, so a later call can still make it.
  EXPECT_FALSE(world.state.restore_state.restore_attempted);
  EXPECT_EQ(world.store->calls(), 0);
}

// A store that switches automatic sign-in off while the attempt reads it.
class SwitchingOffStore : public testing::FakeCredentialStore {
 public:
  explicit SwitchingOffStore(shell::AppState& state) : state_(state) {}
  std::expected<std::optional<std::string>, StoreFailure> read(std::string_view service,
                                                               std::string_view user) override {
    // Imitates another thread changing the setting between the start of the attempt and the
    // recording of its result, without needing real threads or timing.
    state_.automatic_sign_in = false;
    return FakeCredentialStore::read(service, user);
  }

 private:
  // A plain reference, because the state itself holds this store through a shared pointer. The
  // state must outlive any read.
  shell::AppState& state_;
};

TEST(RestoreOnceTest, ResultIsNotRecordedWhenSwitchedOffMeanwhile) {
  testing::SignInWorld world;
  auto store = std::make_shared<SwitchingOffStore>(world.state);
  // The saved token is valid for another hour, so without the switch inside read() this restore
  // would succeed.
  store->put(credential_service, credential_user,
             write_stored_credentials_json({"saved", "refresh", *unix_now() + 3600}));
  world.state.credential_store = store;
  world.state.automatic_sign_in = true;

  EXPECT_FALSE(restore_sign_in_once(world.state));
  EXPECT_TRUE(world.state.restore_state.restore_attempted);
  EXPECT_FALSE(world.state.restore_state.restore_succeeded);
  EXPECT_FALSE(world.state.signed_in);
}

TEST(RestoreOnceTest, SignOutLetsTheRestoreRunAgain) {
  testing::SignInWorld world;
  world.state.automatic_sign_in = true;
  world.save("saved-access", "refresh", *unix_now() + 3600);
  ASSERT_TRUE(restore_sign_in_once(world.state));

  std::ostringstream standard_error;
  ASSERT_TRUE(sign_out(world.state, SignInCommandOptions{.standard_error = &standard_error}));
  EXPECT_FALSE(restore_sign_in_once(world.state));  // off after the sign-out
  // Counted after the sign-out, so that only reads made by the next restore can raise it.
  const int reads = world.store->reads;

  ASSERT_TRUE(set_automatic_sign_in(world.state, true));
  EXPECT_FALSE(restore_sign_in_once(world.state));
  EXPECT_EQ(world.store->reads, reads + 1);  // a new attempt, which finds nothing saved
}

}  // namespace
}  // namespace quorvane::signin
