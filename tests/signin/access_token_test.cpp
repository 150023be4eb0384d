/*
 * Exercises the access token path from the validity rule and the in-memory cache up to the whole
 * command. A request is first answered from the cache if possible; otherwise a job reads the saved
 * sign-in, refreshes it at the provider when it is stale, saves the result and then caches it. The
 * harness joins a real application state to a fake credential store and a fake identity provider,
 * so each table row can check the answer, the number of requests and what was left behind. The
 * last test checks that no token text reaches standard error on the way.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "fake_credential_store.h"
#include "fake_identity_provider.h"
#include "shell/app_state_builder.h"
#include "signin/access_token_command.h"
#include "signin/stored_credentials.h"
#include "signin/token_cache.h"
#include "signin/token_endpoint.h"

namespace quorvane::signin {
namespace {

using testing::FakeCredentialStore;
using testing::FakeIdentityProvider;

// The largest time value, used to show that adding the margin stops at the top instead of wrapping
// round to a small number.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// A token is valid only while its expiry is later than now + 60. At 1000 the limit is 1060, so
// 1061 passes and 1060 does not. At kMax - 61 the sum is kMax - 1, still below kMax; from kMax -
// 60 on it equals kMax, and no expiry can be later.
TEST(TokenValidity, SixtySecondMarginWithSaturation) {
  const std::tuple<std::uint64_t, std::uint64_t, bool> cases[] = {
      {1000 + 61, 1000, true}, {1000 + 60, 1000, false}, {1000, 1000, false}, {0, 0, false},
      {kMax, kMax - 61, true}, {kMax, kMax - 60, false},  // now + 60 reaches the largest value
      {kMax, kMax, false},                                // saturated: nothing is valid any more
  };
  for (const auto& [expiry, now, valid] : cases) {
    SCOPED_TRACE(std::to_string(expiry) + " at " + std::to_string(now));
    EXPECT_EQ(token_is_valid(expiry, now), valid);
  }
}

// With expiry 1061 the token is given out at 1000 but not at 1001, where the limit has reached
// 1061.
TEST(TokenCache, HandsOutCopiesOfAValidTokenOnly) {
  AccessTokenCache cache;
  EXPECT_EQ(cached_access_token(cache, 1000), std::nullopt);
  cache_access_token(cache, "t", 1061);
  EXPECT_EQ(cached_access_token(cache, 1000), "t");
  EXPECT_EQ(cached_access_token(cache, 1001), std::nullopt);
  // An expired pair stays until replaced or cleared; it is only never handed out.
  EXPECT_TRUE(cache.cached_token.has_value());
  cache_access_token(cache, "u", 5000);
  EXPECT_EQ(cached_access_token(cache, 1001), "u");
  clear_cached_access_token(cache);
  EXPECT_FALSE(cache.cached_token.has_value());
}

// ---- the access_token command, row by row

std::uint64_t now() { return *unix_now(); }

// Builds the entry with the production writer, so the tests do not repeat its JSON layout by hand.
std::string saved_text(std::string access, std::string refresh, std::uint64_t expiry) {
  return write_stored_credentials_json({std::move(access), std::move(refresh), expiry});
}

// One complete, signed-out application with nothing cached or saved. The store is held here as
// well as in the state, so a test can fill it, make it fail and look into it.
struct Harness {
  FakeIdentityProvider provider;
  std::shared_ptr<FakeCredentialStore> store = std::make_shared<FakeCredentialStore>();
  shell::AppState state;

  Harness() {
    // Points sign-in at the fake provider, so refresh requests arrive there and can be counted.
    state.oauth_config = provider.config();
    state.http_agent = std::make_shared<http::Client>(shell::token_client_settings());
    state.credential_store = store;
  }

  // What the dispatcher does: answer at once when it can, else run the blocking job.
  commands::CommandAnswer access_token() {
    if (auto answer = access_token_without_refresh(state)) return *answer;
    // The job is made and run on this thread, so all its effects are in place when the answer
    // returns.
    return refresh_access_token_task(state)();
  }

  // Reads the store directly, past the code under test. nullopt means that there is no entry.
  std::optional<std::string> saved() const {
    return store->get(credential_service, credential_user);
  }
  // Returns a copy made under the cache's own mutex, so the caller needs no lock to look at it.
  // Expired pairs are returned too, which lets rows see whether an old one was left alone.
  std::optional<CachedToken> cached() {
    std::lock_guard lock(state.token_cache.cached_token_mutex);
    return state.token_cache.cached_token;
  }
};

Json token(std::string text) { return Json(std::move(text)); }
// Failures carry the sentence itself, so rows compare the exact wording.
commands::CommandAnswer error(std::string_view sentence) {
  return std::unexpected(std::string(sentence));
}

// Each row starts from a fresh harness, runs setup, asks for the token once and compares the
// answer and the request count. Then check looks at what was left behind.
TEST(AccessTokenCommand, AnswerTable) {
  struct Row {
    std::string name;
    std::function<void(Harness&)> setup;
    commands::CommandAnswer answer;
    std::size_t requests;
    std::function<void(Harness&)> check;
  };
  // Read once, so the expiries written in a setup and expected in its check are the same number.
  const auto t = now();
  // Ten seconds from expiry is inside the 60 second margin, so this entry has to be refreshed even
  // though it has not expired yet.
  const std::string stale = saved_text("old", "rt", t + 10);
  const std::string good_answer =
      R"({"access_token":"new","expires_in":3600,"refresh_token":"rt2"})";
  // Compares the whole saved text, so even a rewrite that changed only the expiry would be
  // noticed.
  const auto untouched = [stale](Harness& h) { EXPECT_EQ(h.saved(), stale); };
  const auto signed_in_with_stale = [stale](Harness& h) {
    h.state.signed_in = true;
    h.store->put(credential_service, credential_user, stale);
    // Placed directly in the cache with an expiry long past: it must never be the answer, but it
    // shows afterwards whether the cache was cleared, replaced or left alone.
    h.state.token_cache.cached_token = CachedToken{"expired", 1};
  };
  const std::string not_refreshed = "The saved sign-in could not be refreshed.";
  const std::string store_failed =
      "Quorvane could not access the saved sign-in on this Windows desktop.";

  const Row rows[] = {
      {"sign-in not configured, even with a cached token",
       [t](Harness& h) {
         // The missing configuration has to be checked before the cache, since the token cached
         // below is valid and would otherwise be returned.
         h.state.oauth_config.reset();
         h.state.signed_in = true;
         cache_access_token(h.state.token_cache, "cached", t + 3600);
       },
       Json(nullptr), 0, [](Harness& h) { EXPECT_EQ(h.store->calls(), 0); }},
      {"valid cached token while signed out",
       [t](Harness& h) { cache_access_token(h.state.token_cache, "cached", t + 3600); },
       token("cached"), 0, [](Harness& h) { EXPECT_EQ(h.store->calls(), 0); }},
      {"no cached token, signed out: the store is not read",
       [t](Harness& h) {
         // The entry is usable, so a null answer shows that being signed out is enough to stop the
         // lookup. Filling the store with put() does not add to calls(), or the zero expected
         // below could not hold.
         h.store->put(credential_service, credential_user, saved_text("s", "r", t + 3600));
       },
       Json(nullptr), 0, [](Harness& h) { EXPECT_EQ(h.store->calls(), 0); }},
      {"nothing saved: null and the cache is cleared",
       [](Harness& h) {
         h.state.signed_in = true;
         h.state.token_cache.cached_token = CachedToken{"expired", 1};
       },
       Json(nullptr), 0, [](Harness& h) { EXPECT_FALSE(h.cached().has_value()); }},
      {"unreadable saved text: deleted, null",
       [](Harness& h) {
         h.state.signed_in = true;
         // JSON cut off in the middle. It can never be read again, so the entry is removed and the
         // user gets null, not an error.
         h.store->put(credential_service, credential_user, "{\"access_token\":");
       },
       Json(nullptr), 0, [](Harness& h) { EXPECT_FALSE(h.saved().has_value()); }},
      {"saved access token still valid: answered and cached, nothing written",
       [t](Harness& h) {
         h.state.signed_in = true;
         h.store->put(credential_service, credential_user, saved_text("saved", "rt", t + 3600));
       },
       token("saved"), 0,
       [t](Harness& h) {
         // An entry that is still valid is only read; writing it back would be needless.
         EXPECT_EQ(h.store->writes, 0);
         ASSERT_TRUE(h.cached().has_value());
         EXPECT_EQ(h.cached()->access_token, "saved");
         EXPECT_EQ(h.cached()->expires_at_unix, t + 3600);
       }},
      {"refresh succeeds: saved and cached",
       [&](Harness& h) {
         signed_in_with_stale(h);
         h.provider.answer_token(200, good_answer);
       },
       token("new"), 1,
       [](Harness& h) {
         const auto saved = read_stored_credentials_json(*h.saved());
         ASSERT_TRUE(saved.has_value());
         EXPECT_EQ(saved->access_token, "new");
         EXPECT_EQ(saved->refresh_token, "rt2");
         EXPECT_EQ(h.cached()->access_token, "new");
         EXPECT_EQ(h.cached()->expires_at_unix, saved->expires_at_unix);
         // The provider gives a lifetime of 3600 seconds, which is added to the clock time of the
         // refresh. That time is a little before this now(), so five seconds of slack are allowed.
         EXPECT_GE(saved->expires_at_unix, now() - 5 + 3600);
         // The refresh must send the saved token "rt", not the "rt2" that comes back in the
         // answer.
         EXPECT_EQ(h.provider.requests()[0].body,
                   "grant_type=refresh_token&refresh_token=rt&client_id=QvDesktop2026Cli");
       }},
      {"refresh answer without a refresh token keeps the saved one",
       [&](Harness& h) {
         signed_in_with_stale(h);
         h.provider.answer_token(200, R"({"access_token":"new","expires_in":3600})");
       },
       token("new"), 1,
       [](Harness& h) {
         // The answer named no new refresh token. Saving without the old one would leave nothing
         // to refresh with next time.
         const auto saved = read_stored_credentials_json(*h.saved());
         ASSERT_TRUE(saved.has_value());
         EXPECT_EQ(saved->access_token, "new");
         EXPECT_EQ(saved->refresh_token, "rt");
       }},
      {"invalid_grant: sign in again, entry deleted, cache cleared, still signed in",
       [&](Harness& h) {
         signed_in_with_stale(h);
         h.provider.answer_token(400, R"({"error":"invalid_grant"})");
       },
       error("Sign in again to continue."), 1,
       [](Harness& h) {
         EXPECT_FALSE(h.saved().has_value());
         EXPECT_FALSE(h.cached().has_value());
         EXPECT_TRUE(h.state.signed_in);
         // With entry and cache both gone, the next call finds nothing saved and answers null
         // instead of repeating the error.
         EXPECT_EQ(h.access_token(), commands::CommandAnswer(Json(nullptr)));
       }},
      {"refused otherwise: saved sign-in and cache untouched, tried again next time",
       [&](Harness& h) {
         signed_in_with_stale(h);
         h.provider.answer_token(400, R"({"error":"invalid_client"})");
       },
       error(not_refreshed), 1,
       [&](Harness& h) {
         untouched(h);
         EXPECT_EQ(h.cached()->access_token, "expired");
         // The entry was kept, so a second call sends a second request and brings the total to
         // two.
         EXPECT_EQ(h.access_token(), error(not_refreshed));
         EXPECT_EQ(h.provider.request_count(), 2u);
       }},
      {"network failure",
       [&](Harness& h) {
         signed_in_with_stale(h);
         // Replaces the fake provider's address with a local port where no server is expected, so
         // the connection fails and the provider counts no request.
         h.state.oauth_config = std::make_shared<const shell::OAuthConfig>(
             shell::OAuthConfig{"http://127.0.0.1:1", "id"});
       },
       error(not_refreshed), 0, untouched},
      {"unusable token answer",
       [&](Harness& h) {
         signed_in_with_stale(h);
         // A lifetime of zero makes the answer unusable even though the status is 200, and the
         // saved entry must survive it.
         h.provider.answer_token(200, R"({"access_token":"new","expires_in":0})");
       },
       error("Sign-in could not be completed."), 1, untouched},
      {"access_denied",
       [&](Harness& h) {
         signed_in_with_stale(h);
         h.provider.answer_token(400, R"({"error":"access_denied"})");
       },
       error("Sign-in was cancelled."), 1, untouched},
      {"store read fails",
       [&](Harness& h) {
         signed_in_with_stale(h);
         h.store->fail_read = true;
       },
       error(store_failed), 0, untouched},
      {"save after a refresh fails: the old value stays",
       [&](Harness& h) {
         signed_in_with_stale(h);
         h.provider.answer_token(200, good_answer);
         // The refresh itself works and only the save fails. The new token must then not be cached
         // either, so saving has to come before caching.
         h.store->fail_write = true;
       },
       error(store_failed), 1,
       [&](Harness& h) {
         untouched(h);
         EXPECT_EQ(h.cached()->access_token, "expired");
       }},
      {"delete after invalid_grant fails",
       [&](Harness& h) {
         signed_in_with_stale(h);
         h.provider.answer_token(400, R"({"error":"invalid_grant"})");
         // The failed delete decides the answer: the store's error is reported instead of the
         // request to sign in again.
         h.store->fail_erase = true;
       },
       error(store_failed), 1, untouched},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Harness h;
    row.setup(h);
    EXPECT_EQ(h.access_token(), row.answer);
    // Has to come before check, because some checks ask for the token again and may send another
    // request.
    EXPECT_EQ(h.provider.request_count(), row.requests);
    row.check(h);
  }
}

TEST(AccessTokenCommand, CachedTokenIsAnsweredWithoutTheBlockingJob) {
  Harness h;
  h.state.signed_in = true;
  cache_access_token(h.state.token_cache, "cached", now() + 3600);
  const auto answer = access_token_without_refresh(h.state);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, commands::CommandAnswer(Json("cached")));
  // Signed in without a usable cached token: the blocking job has to run.
  clear_cached_access_token(h.state.token_cache);
  // Signed in with an empty cache gives no answer at all, not a null answer: the empty optional is
  // what tells the caller to run the job.
  EXPECT_FALSE(access_token_without_refresh(h.state).has_value());
}

// The job must take shared ownership of the client, configuration and store when it is made. The
// cache is not shared in this way, so the harness has to stay alive until the job has run.
TEST(AccessTokenCommand, TheJobKeepsItsOwnReferences) {
  auto h = std::make_unique<Harness>();
  h->state.signed_in = true;
  h->store->put(credential_service, credential_user, saved_text("saved", "rt", now() + 3600));
  auto job = refresh_access_token_task(h->state);
  // The state's handles go away before the job runs; the cache is part of the state itself.
  h->state.http_agent.reset();
  h->state.oauth_config.reset();
  h->state.credential_store.reset();
  EXPECT_EQ(job(), commands::CommandAnswer(Json("saved")));
}

// ---- no token text reaches standard error

class StderrCapture {
 public:
  // Sends file descriptor 2 to a temporary file, which catches C and C++ output alike. Text
  // already buffered is flushed first so that it still goes to the old target.
  StderrCapture() {
    std::fflush(stderr);
    saved_ = ::dup(2);
    // mkstemp replaces the X characters in place, so path_ then holds the real name that finish()
    // opens and removes.
    std::snprintf(path_, sizeof path_, "/tmp/quorvane-stderr-XXXXXX");
    const int fd = ::mkstemp(path_);
    ::dup2(fd, 2);
    ::close(fd);
  }
  // Puts standard error back even if a test leaves before calling finish().
  ~StderrCapture() { restore(); }
  // Restores first, so that buffered text is in the file before it is read, then deletes the file.
  std::string finish() {
    restore();
    std::ifstream in(path_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ::unlink(path_);
    return text.str();
  }

 private:
  // Does nothing on a second call, so the destructor may run after finish().
  void restore() {
    if (saved_ < 0) return;
    // Must happen while descriptor 2 still points to the file; later, buffered text would go to
    // the real standard error and be missed.
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  int saved_ = -1;
  char path_[64] = {};
};

TEST(AccessTokenCommand, NoTokenTextReachesStandardError) {
  // Four distinct texts that would not turn up in a message by chance, so a match can only come
  // from a token.
  const std::string secrets[] = {"OLDACCESSsecret1", "REFRESHsecret2", "NEWACCESSsecret3",
                                 "NEWREFRESHsecret4"};
  std::string captured;
  {
    Harness h;
    h.state.signed_in = true;
    // Expiry 1 is long past, so the first call has to go through the refresh and handles all four
    // texts.
    h.store->put(credential_service, credential_user, saved_text(secrets[0], secrets[1], 1));
    h.provider.answer_token(200, std::string(R"({"access_token":")") + secrets[2] +
                                     R"(","expires_in":3600,"refresh_token":")" + secrets[3] +
                                     "\"}");
    StderrCapture capture;
    const auto refreshed = h.access_token();  // load, refresh, save, cache
    const auto cached = h.access_token();     // from the cache
    h.provider.answer_token(400, R"({"error":"invalid_grant"})");
    // The new token is good for an hour, so without this the next call would be answered from the
    // cache and never reach the refusal. The entry saved below is expired for the same reason.
    clear_cached_access_token(h.state.token_cache);
    h.store->put(credential_service, credential_user, saved_text(secrets[2], secrets[3], 1));
    const auto refused = h.access_token();  // refused, deleted
    captured = capture.finish();
    EXPECT_EQ(refreshed, commands::CommandAnswer(Json(secrets[2])));
    EXPECT_EQ(cached, refreshed);
    EXPECT_FALSE(refused.has_value());
  }
  // Looks for each text separately, so a failure names the one that got out.
  for (const auto& secret : secrets) EXPECT_EQ(captured.find(secret), std::string::npos) << secret;
}

}  // namespace
}  // namespace quorvane::signin
