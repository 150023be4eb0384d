// Base64 encoding throughput for answer bodies of 1 KiB, 1 MiB and 32 MiB. Prints figures;
// asserts nothing.
#include <benchmark/benchmark.h>

#include <string>

#include "core/base64.h"

namespace {

void BM_Base64Encode(benchmark::State& state) {
  std::string bytes(static_cast<std::size_t>(state.range(0)), '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + 7);
  for (auto _ : state) {
    auto text = quorvane::base64::encode(bytes);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_Base64Encode)->Arg(1024)->Arg(1024 * 1024)->Arg(32 * 1024 * 1024);

}  // namespace

BENCHMARK_MAIN();
