#!/usr/bin/env bash
# Runs one command against a private, unlocked gnome-keyring on a private D-Bus session bus:
#   tools/with-private-keyring.sh <command> [args...]
# Everything lives in a temporary folder and in a process group of its own, which is torn down
# when the command ends (or the wrapper is interrupted), so no daemon is left behind.
set -uo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 <command> [args...]" >&2
  exit 2
fi

if [ -z "${QUORVANE_PRIVATE_KEYRING_DIR:-}" ]; then
  root=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-keyring.XXXXXX") || exit 1
  mkdir -p "$root/home" "$root/runtime" "$root/data" "$root/cache" "$root/config"
  chmod 700 "$root/runtime"

  teardown() {
    if [ -s "$root/group" ]; then
      kill -TERM -- "-$(cat "$root/group")" 2>/dev/null
      sleep 0.2
      kill -KILL -- "-$(cat "$root/group")" 2>/dev/null
    fi
    rm -rf "$root"
  }
  trap 'teardown; exit 130' INT TERM HUP

  env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
    HOME="$root/home" XDG_RUNTIME_DIR="$root/runtime" XDG_DATA_HOME="$root/data" \
    XDG_CACHE_HOME="$root/cache" XDG_CONFIG_HOME="$root/config" \
    QUORVANE_PRIVATE_KEYRING_DIR="$root" \
    setsid --wait "$0" "$@" &
  child=$!
  wait "$child"
  status=$?
  teardown
  exit "$status"
fi

# Inside the new session: note the process group for the teardown, then start the bus, the
# keyring daemon and the command.
echo "$$" >"$QUORVANE_PRIVATE_KEYRING_DIR/group"
exec dbus-run-session -- bash -c '
  # A non-empty password unlocks the new "login" collection; the bus name appears only then.
  printf "quorvane-test-keyring" | gnome-keyring-daemon --foreground --unlock --components=secrets \
    >/dev/null 2>&1 &
  daemon=$!
  if ! gdbus wait --session --timeout 10 org.freedesktop.secrets; then
    echo "with-private-keyring: the keyring did not start" >&2
    kill "$daemon" 2>/dev/null
    exit 1
  fi
  "$@"
  status=$?
  kill "$daemon" 2>/dev/null
  wait "$daemon" 2>/dev/null
  exit "$status"
' with-private-keyring "$@"
