#!/usr/bin/env bash
# Runs the end-to-end suite against an app binary: a private display server (Xvfb, or weston's
# headless backend for Wayland), WebKitWebDriver on a free loopback port, then
# `node --test tests/e2e/*.test.mjs`. Everything started here runs in process groups of its own and
# is ended on the way out, whatever happened.
#   bash tests/e2e/run.sh [--display=x11|wayland] build/quorvane-desktop
# QUORVANE_E2E_DISPLAY chooses the display server too; the option wins. X11 when neither says.
set -uo pipefail
display=${QUORVANE_E2E_DISPLAY:-x11}
case "${1:-}" in
  --display=*) display=${1#--display=}; shift ;;
esac
if [ $# -lt 1 ] || { [ "$display" != x11 ] && [ "$display" != wayland ]; }; then
  echo "usage: $0 [--display=x11|wayland] <path-to-quorvane-desktop>" >&2
  exit 2
fi
binary=$(realpath "$1") || exit 2
if [ ! -x "$binary" ]; then
  echo "run.sh: $1 is not an executable" >&2
  exit 2
fi
cd "$(dirname "$0")/../.."
root=$PWD

# A missing tool fails the run with its name; the suites would otherwise skip themselves and pass.
tools=(WebKitWebDriver curl node)
if [ "$display" = wayland ]; then tools+=(weston); else tools+=(Xvfb); fi
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null 2>&1 || { echo "run.sh: $tool is not installed" >&2; exit 1; }
done
export QUORVANE_E2E_REQUIRE_TOOLS=1

work=$(mktemp -d /tmp/quorvane-e2e-run.XXXXXX)
groups=()
cleanup() {
  local pgid
  for pgid in "${groups[@]}"; do kill -TERM -- "-$pgid" 2>/dev/null; done
  for _ in $(seq 50); do
    local alive=0
    for pgid in "${groups[@]}"; do kill -0 -- "-$pgid" 2>/dev/null && alive=1; done
    ((alive)) || break
    sleep 0.1
  done
  for pgid in "${groups[@]}"; do kill -KILL -- "-$pgid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Starts a command as the leader of a new process group; its pid is the group id.
start_group() {
  setsid "$@" &
  groups+=($!)
}

# A runtime folder of the run's own (GTK under Wayland refuses to start without one), so nothing
# reaches the user's session: the display's socket lives here, and every session inherits it.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

if [ "$display" = wayland ]; then
  # Not wayland-0, the name a client tries when WAYLAND_DISPLAY is unset: a test that starts the
  # app without a display must not find this one. The output is larger than any window size the
  # flows ask for, and with no idle time the compositor never blanks it and stops frames.
  socket="quorvane-e2e-$$"
  start_group weston --backend=headless-backend.so --socket="$socket" --idle-time=0 \
    --width=1600 --height=1200 >"$work/weston.log" 2>&1
  for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/$socket" ] && break; sleep 0.1; done
  if [ ! -S "$XDG_RUNTIME_DIR/$socket" ]; then
    echo "run.sh: weston did not start" >&2
    cat "$work/weston.log" >&2
    exit 1
  fi
  unset DISPLAY
  export WAYLAND_DISPLAY="$socket" GDK_BACKEND=wayland
else
  start_group Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log"
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  if [ ! -s "$work/display" ]; then
    echo "run.sh: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
  fi
  unset WAYLAND_DISPLAY
  export DISPLAY=":$(head -n1 "$work/display")" GDK_BACKEND=x11
fi

port=$(node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})')
export QUORVANE_WEBDRIVER_LOG="$work/driver.log"
start_group WebKitWebDriver --port="$port" --host=127.0.0.1 >"$QUORVANE_WEBDRIVER_LOG" 2>&1
export QUORVANE_WEBDRIVER_URL="http://127.0.0.1:$port"
for _ in $(seq 100); do
  curl -sf "$QUORVANE_WEBDRIVER_URL/status" >/dev/null 2>&1 && break
  sleep 0.1
done
if ! curl -sf "$QUORVANE_WEBDRIVER_URL/status" >/dev/null 2>&1; then
  echo "run.sh: WebKitWebDriver did not answer" >&2
  cat "$QUORVANE_WEBDRIVER_LOG" >&2
  exit 1
fi

export QUORVANE_E2E_BINARY="$binary"
export ARTIFACTS_DIR="${ARTIFACTS_DIR:-$root/artifacts}"
export QUORVANE_E2E_ARTIFACTS="${QUORVANE_E2E_ARTIFACTS:-$ARTIFACTS_DIR}"
mkdir -p "$ARTIFACTS_DIR"

echo "end-to-end tests under $display"
# A hang (a driver command that never answers, say) fails its test file after a bound far above
# the slowest file's minute instead of holding the run, and a file whose test failed does not wait
# on what it left open.
node --test --test-concurrency=1 --test-timeout=400000 --test-force-exit ${QUORVANE_E2E_TESTS:-tests/e2e/*.test.mjs}
status=$?
if ((status)); then
  echo "--- WebKitWebDriver log (last lines)" >&2
  node --input-type=module -e 'import { readFileSync } from "node:fs"; import { driverLogTail } from "./tests/e2e/harness.mjs"; console.log(driverLogTail(readFileSync(process.env.QUORVANE_WEBDRIVER_LOG, "utf8")));' >&2
fi
exit "$status"
