// Cost of answering access_token from the cache, in-process. The answer must come from memory:
// the store double counts its calls and the count is printed beside the timings, and any call
// that would need the blocking job is counted too.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "fake_credential_store.h"
#include "signin/access_token_command.h"
#include "signin/token_cache.h"
#include "signin/token_endpoint.h"

namespace {

using namespace quorvane;

struct CachedSetup {
  std::shared_ptr<testing::FakeCredentialStore> store =
      std::make_shared<testing::FakeCredentialStore>();
  shell::AppState state;
  std::atomic<long> needed_refresh{0};

  CachedSetup() {
    // An issuer nobody listens on: a request would fail, but none may be sent at all.
    state.oauth_config =
        std::make_shared<const shell::OAuthConfig>(shell::OAuthConfig{"http://127.0.0.1:9", "id"});
    state.http_agent = std::make_shared<http::Client>(http::ClientSettings{});
    state.credential_store = store;
    state.signed_in = true;
    signin::cache_access_token(state.token_cache, std::string(900, 'a'),
                               *signin::unix_now() + 3600);
  }
};

CachedSetup& setup() {
  static CachedSetup instance;
  return instance;
}

void BM_CachedAccessToken(benchmark::State& bench) {
  auto& s = setup();
  for (auto _ : bench) {
    auto answer = signin::access_token_without_refresh(s.state);
    if (!answer) ++s.needed_refresh;
    benchmark::DoNotOptimize(answer);
  }
  bench.counters["store_calls"] = s.store->calls();
  bench.counters["needed_refresh"] = static_cast<double>(s.needed_refresh.load());
}
BENCHMARK(BM_CachedAccessToken);
BENCHMARK(BM_CachedAccessToken)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
