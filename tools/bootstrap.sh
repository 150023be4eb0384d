#!/usr/bin/env bash
# Installs every Debian package and npm dependency that the build, the app and the tests need.
# Safe to run again: apt-get and npm ci skip what is already in place.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  build-essential cmake ninja-build pkg-config clang clang-format clang-16 libclang-rt-16-dev
  # shell libraries
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libsecret-1-dev libcurl4-openssl-dev
  nlohmann-json3-dev libidn2-dev libbrotli-dev libssl-dev zlib1g-dev
  # opening links and the sign-in page in the default browser
  xdg-utils
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev libclang-rt-14-dev
  gnome-keyring libsecret-tools dbus dbus-x11 libglib2.0-bin
  xvfb xauth weston webkit2gtk-driver imagemagick librsvg2-bin curl procps psmisc
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Node 20.19 or newer is needed by the page's build tools; the machine's own Node is used when
# it is new enough.
if ! node -e 'const [a,b]=process.versions.node.split(".").map(Number);process.exit(a>20||(a===20&&b>=19)?0:1)'; then
  echo "bootstrap: Node.js 20.19 or newer is required (found $(node --version))" >&2
  exit 1
fi

if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
