#!/usr/bin/env bash
# Runs the end-to-end suite against an app binary: a private X server, WebKitWebDriver on a free
# loopback port, then `node --test tests/e2e/*.test.mjs`. Everything started here runs in process
# groups of its own and is ended on the way out, whatever happened.
#   bash tests/e2e/run.sh build/quorvane-desktop
set -uo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 <path-to-quorvane-desktop>" >&2
  exit 2
fi
binary=$(realpath "$1") || exit 2
if [ ! -x "$binary" ]; then
  echo "run.sh: $1 is not an executable" >&2
  exit 2
fi
cd "$(dirname "$0")/../.."
root=$PWD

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

start_group Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log"
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
if [ ! -s "$work/display" ]; then
  echo "run.sh: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"

port=$(node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})')
start_group WebKitWebDriver --port="$port" --host=127.0.0.1 >"$work/driver.log" 2>&1
export QUORVANE_WEBDRIVER_URL="http://127.0.0.1:$port"
for _ in $(seq 100); do
  curl -sf "$QUORVANE_WEBDRIVER_URL/status" >/dev/null 2>&1 && break
  sleep 0.1
done
if ! curl -sf "$QUORVANE_WEBDRIVER_URL/status" >/dev/null 2>&1; then
  echo "run.sh: WebKitWebDriver did not answer" >&2
  cat "$work/driver.log" >&2
  exit 1
fi

export QUORVANE_E2E_BINARY="$binary"
export ARTIFACTS_DIR="${ARTIFACTS_DIR:-$root/artifacts}"
export QUORVANE_E2E_ARTIFACTS="${QUORVANE_E2E_ARTIFACTS:-$ARTIFACTS_DIR}"
mkdir -p "$ARTIFACTS_DIR"

node --test --test-concurrency=1 ${QUORVANE_E2E_TESTS:-tests/e2e/*.test.mjs}
status=$?
if ((status)); then
  echo "--- WebKitWebDriver log (last lines)" >&2
  tail -n 40 "$work/driver.log" >&2
fi
exit "$status"
