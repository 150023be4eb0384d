// Many access_token calls at once must share one refresh.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "fake_credential_store.h"
#include "fake_identity_provider.h"
#include "shell/app_state_builder.h"
#include "signin/access_token_command.h"
#include "signin/stored_credentials.h"
#include "signin/token_cache.h"

namespace quorvane::signin {
namespace {

// Starts sixteen threads while both the cached and the saved token are expired, and expects one
// provider request and one store write to serve them all. Each thread tries the quick path first
// and runs the refresh task only if that gives no answer, so a late caller may also find the fresh
// token in the cache.
TEST(AccessTokenConcurrency, ExpiredTokensAreRefreshedOnceForAllCallers) {
  testing::FakeIdentityProvider provider;
  provider.answer_token(200, R"({"access_token":"fresh","expires_in":3600,"refresh_token":"rt2"})");
  // Keep the one refresh in flight long enough that every caller arrives while it runs.
  provider.delay_answers(std::chrono::milliseconds(200));
  auto store = std::make_shared<testing::FakeCredentialStore>();
  store->put(credential_service, credential_user,
             write_stored_credentials_json({"stale", "rt", 1}));

  shell::AppState state;
  state.oauth_config = provider.config();
  state.http_agent = std::make_shared<http::Client>(shell::token_client_settings());
  state.credential_store = store;
  state.signed_in = true;
  cache_access_token(state.token_cache, "stale", 1);

  constexpr int kCallers = 16;
  std::vector<commands::CommandAnswer> answers(kCallers);
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i) {
    // The index is captured by value because the loop changes it. Each thread writes only its own
    // element of a vector that is never resized, so no lock is needed.
    callers.emplace_back([&, i] {
      auto quick = access_token_without_refresh(state);
      answers[i] = quick ? *quick : refresh_access_token_task(state)();
    });
  }
  // Joining first makes the threads' results visible to the checks below.
  for (auto& caller : callers) caller.join();

  EXPECT_EQ(provider.request_count(), 1u);
  for (const auto& answer : answers) EXPECT_EQ(answer, commands::CommandAnswer(Json("fresh")));
  EXPECT_EQ(store->writes, 1);
  const auto saved = read_stored_credentials_json(*store->get(credential_service, credential_user));
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->access_token, "fresh");
  EXPECT_EQ(saved->refresh_token, "rt2");
}

}  // namespace
}  // namespace quorvane::signin
