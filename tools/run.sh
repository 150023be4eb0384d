#!/usr/bin/env bash
# Installs what is missing, builds the page and the shell, and runs Quorvane desktop.
#
# With QUORVANE_API_BASE_URL set, the app runs against that service as configured (the OAuth
# settings come from the environment or the configuration file as usual). Without it, the
# stand-in service starts on a free loopback port and the app is pointed at it for both the API and
# sign-in; sign-in then goes through your default browser. Closing the window stops the service.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); Quorvane desktop needs a graphical session." >&2
  echo "run: to run it headless for tests, use: bash tools/test.sh" >&2
  exit 1
fi

bash tools/bootstrap.sh
# The shell's build runs the page build when the page changed.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build -j "$(nproc)" quorvane-desktop

app=build/quorvane-desktop
if [ -n "${QUORVANE_API_BASE_URL:-}" ]; then
  exec "$app" "$@"
fi

# The stand-in service prints "listening <base URL>" as its first line once it accepts calls.
service_log=$(mktemp)
service_pid=
cleanup() {
  if [ -n "$service_pid" ] && kill -0 "$service_pid" 2>/dev/null; then
    kill "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
  fi
  rm -f "$service_log"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

node tools/stand-in-service/src/main.mjs --port 0 >"$service_log" &
service_pid=$!

base=
for _ in $(seq 1 100); do
  base=$(sed -n 's/^listening \(http:\/\/127\.0\.0\.1:[0-9]*\)$/\1/p' "$service_log" | head -n 1)
  [ -n "$base" ] && break
  kill -0 "$service_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$base" ]; then
  echo "run: the stand-in service did not start" >&2
  cat "$service_log" >&2
  exit 1
fi
client_id=$(sed -n 's/^client id \(.*\)$/\1/p' "$service_log" | head -n 1)

echo "run: stand-in service at $base"
QUORVANE_API_BASE_URL="$base" \
  QUORVANE_OAUTH_ISSUER="$base" \
  QUORVANE_DESKTOP_OAUTH_CLIENT_ID="$client_id" \
  "$app" "$@"
