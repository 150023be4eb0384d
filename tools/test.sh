#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the shell with its page, then the C++ suite
# (plain, with AddressSanitizer + UndefinedBehaviorSanitizer, and the concurrency tests with
# ThreadSanitizer), the page and stand-in service suites, and the end-to-end suite in a real
# window under X11 (Xvfb) and under Wayland (weston's headless backend). Exits non-zero when any
# stage fails.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

bash tools/bootstrap.sh || { echo "FAILED: bootstrap"; exit 1; }

failed=()
passed=()
stage() {
  local name=$1
  shift
  echo
  echo "=== $name"
  if "$@"; then passed+=("$name"); else failed+=("$name"); echo "=== $name: FAILED"; fi
}

build_shell() {  # <dir> [cmake options...]
  local dir=$1
  shift
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null &&
    ninja -C "$dir" -j "$jobs"
}

# The shell's build runs the page build (web/dist/desktop, which it embeds) when the page changed.
stage "shell build" build_shell build
stage "shell tests" ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300
stage "page and service tests" npm run test -w web -w tools/stand-in-service
stage "sanitizer build" build_shell build-asan -DQUORVANE_SANITIZE=address,undefined \
  -DQUORVANE_BUILD_APP=OFF -DQUORVANE_BUILD_BENCHMARKS=OFF
stage "shell tests under ASan+UBSan" env ASAN_OPTIONS=detect_leaks=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600
stage "thread sanitizer build" build_shell build-tsan -DQUORVANE_SANITIZE=thread \
  -DQUORVANE_BUILD_APP=OFF -DQUORVANE_BUILD_BENCHMARKS=OFF
stage "concurrency tests under TSan" env TSAN_OPTIONS=halt_on_error=1 \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 600 -L concurrency
fuzz_smoke() {  # every fuzz target builds and survives a short run
  build_shell build-fuzz -DQUORVANE_FUZZ=ON -DCMAKE_C_COMPILER=clang-16 \
    -DCMAKE_CXX_COMPILER=clang++-16 -DQUORVANE_BUILD_APP=OFF -DQUORVANE_BUILD_TESTS=OFF \
    -DQUORVANE_BUILD_BENCHMARKS=OFF || return 1
  local target
  for target in build-fuzz/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    "$target" -max_total_time=3 -print_final_stats=0 >"build-fuzz/$(basename "$target").log" 2>&1 ||
      { echo "fuzz target $target failed:"; tail -n 30 "build-fuzz/$(basename "$target").log"; return 1; }
    echo "fuzz target $(basename "$target"): ok"
  done
}
stage "fuzz targets" fuzz_smoke
stage "end-to-end tests under X11" bash tests/e2e/run.sh --display=x11 build/quorvane-desktop
stage "end-to-end tests under Wayland" bash tests/e2e/run.sh --display=wayland build/quorvane-desktop

echo
echo "=== summary"
for s in "${passed[@]}"; do echo "passed: $s"; done
for s in "${failed[@]}"; do echo "FAILED: $s"; done
if ((${#failed[@]})); then
  echo "TESTS FAILED (${#failed[@]} of $((${#passed[@]} + ${#failed[@]})) stages)"
  exit 1
fi
echo "ALL TESTS PASSED (${#passed[@]} stages)"
