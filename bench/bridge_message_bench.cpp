// Reading a command message on the bridge's reader thread: calls at each of the width bounds,
// and wide objects past the member bound, which are refused part-way. Before the bounds, an
// object of 100,000 members took seconds to read. Prints figures; asserts nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "core/bounded_json.h"
#include "wide_json.h"
#include "window/bridge.h"

namespace {

using quorvane::window::kMessageBounds;

std::string call_with(const std::string& args) {
  return R"({"cmd":"api_request","args":)" + args + "}";
}

using quorvane::testing::array_of;
using quorvane::testing::object_of;

void read(benchmark::State& state, const std::string& message) {
  for (auto _ : state) {
    auto call = quorvane::bounded_json::parse(message, kMessageBounds);
    benchmark::DoNotOptimize(call);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(message.size()));
}

void BM_ObjectOfMembers(benchmark::State& state) {
  read(state, call_with(object_of(static_cast<std::size_t>(state.range(0)))));
}
BENCHMARK(BM_ObjectOfMembers)
    ->Arg(kMessageBounds.object_members)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

void BM_ArrayAtTheElementBound(benchmark::State& state) {
  read(state, call_with(R"({"request":)" + array_of(kMessageBounds.array_elements) + "}"));
}
BENCHMARK(BM_ArrayAtTheElementBound)->Unit(benchmark::kMillisecond);

// Arrays of zeros, each at the element bound, up to the bound on values in all.
void BM_ValuesAtTheBound(benchmark::State& state) {
  std::string request = "[";
  for (std::size_t left = kMessageBounds.values - 4; left > 0;) {
    const std::size_t zeros = std::min(kMessageBounds.array_elements, left - 1);
    request += (request.size() > 1 ? "," : "") + array_of(zeros);
    left -= zeros + 1;
  }
  read(state, call_with(R"({"request":)" + request + "]}"));
}
BENCHMARK(BM_ValuesAtTheBound)->Unit(benchmark::kMillisecond);

// The page's heaviest real call: an API request with a 1 MiB body in Base64.
void BM_ApiRequestWithABody(benchmark::State& state) {
  read(state, call_with(R"({"request":{"method":"POST","url":"/v1/x","headers":[["accept",)"
                        R"("application/json"]],"body":")" +
                        std::string(1398104, 'A') + "\"}}"));
}
BENCHMARK(BM_ApiRequestWithABody)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
