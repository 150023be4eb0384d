// The whole browser sign-in against a stand-in identity provider and browser on 127.0.0.1.
#include "signin/browser_sign_in.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

#include "sign_in_test_env.h"
#include "signin/pkce.h"
#include "signin/stored_credentials.h"
#include "signin/token_cache.h"
#include "signin/token_endpoint.h"

namespace quorvane::signin {
namespace {

using namespace std::chrono_literals;
using testing::IdentityProviderStandIn;

// Runs the complete browser sign-in: the fake browser opens the authorize address, the provider
// sends it back to a local listener, the code is exchanged for tokens, and these are saved and
// then cached. The fixture owns the world that tests arrange before run() and inspect afterwards.
// The parameterized suite reuses it, breaks one step per row and checks that an earlier sign-in
// survives. The last tests cover a browser that cannot be opened and one that never returns, using
// the listener's time limit to tell a prompt end from a timeout.
class BrowserSignInTest : public ::testing::Test {
 protected:
  // The configuration is dereferenced, so a test must not clear it before calling this. The
  // default limit keeps a sign-in that hangs from blocking the test run.
  std::expected<void, SignInError> run(oauth::ListenerLimits limits = {.time_limit = 30s}) {
    return run_browser_sign_in(world.state, *world.state.oauth_config, {limits});
  }
  // Returns a copy made under the cache's mutex, so callers can inspect it after the lock is
  // released.
  std::optional<CachedToken> cached() {
    std::lock_guard lock(world.state.token_cache.cached_token_mutex);
    return world.state.token_cache.cached_token;
  }

  testing::SignInWorld world;
};

TEST_F(BrowserSignInTest, SavesAndCachesTheIssuedTokens) {
  const auto before = *unix_now();
  ASSERT_TRUE(run().has_value());

  const auto saved = read_stored_credentials_json(world.saved().value_or(""));
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->access_token, "issued-access");
  EXPECT_EQ(saved->refresh_token, "issued-refresh");
  // The expiry is computed at some moment during the run, so it can only be bracketed. If the run
  // starts at 1000 and ends at 1002, it must lie between 4600 and 4602.
  EXPECT_GE(saved->expires_at_unix, before + 3600);
  EXPECT_LE(saved->expires_at_unix, *unix_now() + 3600);
  const auto token = cached();
  ASSERT_TRUE(token.has_value());
  EXPECT_EQ(token->access_token, "issued-access");
  // Exact equality: store and cache must share one computed expiry, not read the clock separately.
  EXPECT_EQ(token->expires_at_unix, saved->expires_at_unix);
  EXPECT_EQ(world.browser->page, std::string(oauth::kCallbackAnswer));
}

TEST_F(BrowserSignInTest, SendsTheAuthorizeRequestAndTheMatchingExchange) {
  ASSERT_TRUE(run().has_value());
  ASSERT_EQ(world.browser->opened_urls.size(), 1u);
  EXPECT_TRUE(world.browser->opened_urls[0].starts_with(world.provider.issuer() +
                                                        "/oauth/authorize?response_type=code&"));

  // Not const, because operator[] inserts an empty value for a missing key. An absent parameter
  // therefore fails its comparison instead of throwing.
  auto& query = world.provider.authorize_query;
  EXPECT_EQ(query["client_id"], "QvDesktopTest001");
  EXPECT_EQ(query["scope"], "profile email offline_access user:org:read");
  EXPECT_EQ(query["code_challenge_method"], "S256");
  EXPECT_EQ(query["state"].size(), 43u);
  // The port is not known in advance, so only the text around it is checked.
  EXPECT_TRUE(query["redirect_uri"].starts_with("http://127.0.0.1:"));
  EXPECT_TRUE(query["redirect_uri"].ends_with("/callback"));

  ASSERT_EQ(world.provider.token_requests.size(), 1u);
  auto& exchange = world.provider.token_requests[0];
  EXPECT_EQ(exchange["grant_type"], "authorization_code");
  EXPECT_EQ(exchange["code"], "auth-code-1");
  // OAuth requires the exchange to repeat the redirect address of the authorize request exactly,
  // port included.
  EXPECT_EQ(exchange["redirect_uri"], query["redirect_uri"]);
  EXPECT_EQ(exchange["client_id"], "QvDesktopTest001");
  // Hashing the verifier again must give the challenge sent earlier, which is the check a PKCE
  // provider makes.
  EXPECT_EQ(code_challenge(exchange["code_verifier"]), query["code_challenge"]);
  // The state travels through the browser, so using it as the verifier would reveal the secret
  // that PKCE depends on.
  EXPECT_NE(exchange["code_verifier"], query["state"]);
}

// Failures leave the previous saved sign-in and cache exactly as they were.
struct FailureCase {
  std::string name;
  // A plain function pointer, so the lambdas in the rows cannot capture anything and work only on
  // the world they are given.
  void (*arrange)(testing::SignInWorld&);
  SignInError error;
  // Shows on which side of the code exchange the failure must happen.
  bool token_requested;
};
// Names the case in test output instead of dumping its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class BrowserSignInFailureTest : public BrowserSignInTest,
                                 public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BrowserSignInFailureTest, KeepsThePreviousSignIn) {
  world.save("old-access", "old-refresh", 4102444800);
  cache_access_token(world.state.token_cache, "old-access", 4102444800);
  // Runs last, so that faults such as fail_write strike the new sign-in and not the setup of the
  // old one.
  GetParam().arrange(world);

  EXPECT_EQ(run(), std::unexpected(GetParam().error));
  // In the StateDiffers row this must be 0: a code that arrives with the wrong state is never sent
  // to the provider.
  EXPECT_EQ(world.provider.token_requests.size(), GetParam().token_requested ? 1u : 0u);
  EXPECT_EQ(read_stored_credentials_json(world.saved().value_or("")),
            (StoredCredentials{"old-access", "old-refresh", 4102444800}));
  ASSERT_TRUE(cached().has_value());
  // In the SaveFails row new tokens were already issued, so this holds only if the cache is
  // updated after the store write succeeds.
  EXPECT_EQ(cached()->access_token, "old-access");
}

// A plus sign in a query stands for a space, so the code "a+b" arrives as "a b" and is rejected
// before any exchange. NoRefreshToken fails although the status is 200, because a first sign-in
// has no older refresh token to fall back on.
INSTANTIATE_TEST_SUITE_P(
    Failures, BrowserSignInFailureTest,
    ::testing::Values(FailureCase{"ConsentRefused",
                                  [](auto& w) { w.provider.refuse_consent = true; },
                                  SignInError::Cancelled, false},
                      FailureCase{"StateDiffers", [](auto& w) { w.provider.wrong_state = true; },
                                  SignInError::StateMismatch, false},
                      FailureCase{"CodeWithSpace", [](auto& w) { w.provider.code = "a+b"; },
                                  SignInError::InvalidCallback, false},
                      FailureCase{"ExchangeRefused",
                                  [](auto& w) {
                                    w.provider.code_answer = {400, R"({"error":"invalid_grant"})"};
                                  },
                                  SignInError::SignInRequired, true},
                      FailureCase{"NoRefreshToken",
                                  [](auto& w) {
                                    w.provider.code_answer = {
                                        200,
                                        IdentityProviderStandIn::token_body("a", std::nullopt, 60)};
                                  },
                                  SignInError::InvalidTokenResponse, true},
                      FailureCase{"SaveFails", [](auto& w) { w.store->fail_write = true; },
                                  SignInError::CredentialStoreFailed, true},
                      FailureCase{"NoLauncher", [](auto& w) { w.state.browser_launcher = nullptr; },
                                  SignInError::BrowserUnavailable, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(BrowserSignInTest, UnavailableBrowserAnswersPromptly) {
  world.browser->available = false;
  const auto start = std::chrono::steady_clock::now();
  // The limit is twice the time allowed below, so a sign-in that merely waited for its timeout
  // would fail the test.
  EXPECT_EQ(run({.time_limit = 60s}), std::unexpected(SignInError::BrowserUnavailable));
  // Well before the listener's limit: the release request ended the wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  EXPECT_TRUE(world.provider.token_requests.empty());
  EXPECT_FALSE(world.saved().has_value());

  // The listener has closed its socket: its port takes no connection any more.
  const auto port = url::parse(world.browser->opened_urls.at(0))
                        .and_then([](const url::Url& u) { return u.query; })
                        .transform([](const std::string& q) {
                          auto redirect = url::parse(testing::parse_form(q)["redirect_uri"]);
                          return redirect ? redirect->port.value_or(0) : std::uint16_t{0};
                        });
  ASSERT_TRUE(port.has_value());
  EXPECT_FALSE(testing::LoopbackClient(*port).connected());
}

TEST_F(BrowserSignInTest, TimesOutWhenTheBrowserNeverComesBack) {
  // The launch itself succeeds but no callback follows, so the error must be TimedOut and not
  // BrowserUnavailable.
  world.browser->visit = false;
  EXPECT_EQ(run({.time_limit = 300ms}), std::unexpected(SignInError::TimedOut));
  EXPECT_FALSE(world.saved().has_value());
}

}  // namespace
}  // namespace quorvane::signin
