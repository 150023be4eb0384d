#!/usr/bin/env bash
# The shell's build runs the page build by itself: from a fresh copy of the sources (no
# node_modules, no web/dist), when a page source changes, and with `npm ci` first when the page's
# dependencies are missing. A stand-in npm records its calls and writes a tiny page, so the check
# needs no network and takes seconds.
#   check_page_build.sh <source dir>
set -uo pipefail
source_dir=$1
work=$(mktemp -d /tmp/quorvane-page-build.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Only what the shell's own build reads: a fresh clone, less the tests and benchmarks.
mkdir -p "$work/src" "$work/bin"
(cd "$source_dir" && tar -cf - --exclude=node_modules --exclude=web/dist CMakeLists.txt cmake src \
  oauth tools/embed_page icons web package.json package-lock.json) | tar -C "$work/src" -xf -

cat >"$work/bin/npm" <<'NPM'
#!/bin/sh
echo "$*" >>"$QUORVANE_TEST_NPM_LOG"
case "$*" in
  ci*) mkdir -p node_modules && echo '{}' >node_modules/.package-lock.json ;;
  "run build -w web")
    mkdir -p web/dist/desktop
    echo "<!doctype html><title>page $(wc -l <"$QUORVANE_TEST_NPM_LOG")</title>" >web/dist/desktop/index.html ;;
  *) exit 1 ;;
esac
NPM
chmod +x "$work/bin/npm"
export QUORVANE_TEST_NPM_LOG="$work/npm.log"
: >"$QUORVANE_TEST_NPM_LOG"

build="$work/build"
if ! cmake -S "$work/src" -B "$build" -G Ninja -DQUORVANE_BUILD_TESTS=OFF \
  -DQUORVANE_BUILD_BENCHMARKS=OFF -DQUORVANE_NPM="$work/bin/npm" >"$work/configure.log" 2>&1; then
  cat "$work/configure.log" >&2
  echo "configure failed"
  exit 1
fi

# The embedded page files are made from the page build's output, after it.
embedded=src/lib/window/generated_context_data.cpp
# The query is read whole first: `grep -q` leaves at the first match, and under pipefail the
# query that then dies writing the rest would count as a failure.
inputs=$(ninja -C "$build" -t query "$embedded")
grep -q 'page-build.stamp' <<<"$inputs" ||
  fail "the embedded page files do not wait for the page build"

# Builds the page step alone (the libraries are not needed for it); `want` is the npm calls
# this build must make, one per line.
step() {
  local what=$1 want=$2
  : >"$QUORVANE_TEST_NPM_LOG"
  if ! ninja -C "$build" quorvane_page >"$work/build.log" 2>&1; then
    cat "$work/build.log" >&2
    fail "$what: the build failed"
    return
  fi
  local got
  got=$(cat "$QUORVANE_TEST_NPM_LOG")
  [ "$got" = "$want" ] || fail "$what: npm was called as [${got//$'\n'/; }], expected [${want//$'\n'/; }]"
  [ -s "$work/src/web/dist/desktop/index.html" ] || fail "$what: no page was built"
}

build_page=$'run build -w web'
install_and_build=$'ci --no-audit --no-fund\nrun build -w web'

step "a fresh copy" "$install_and_build"
step "nothing changed" ""
touch "$work/src/web/src/main.tsx"
step "a page source changed" "$build_page"
echo "export const added = 1;" >"$work/src/web/src/added.ts"
step "a page source added" "$build_page"
echo "// a test" >"$work/src/web/src/added.test.ts"
step "only a page test added" ""
touch "$work/src/icons/quorvane-16.png"
step "only an icon changed" ""
rm -rf "$work/src/node_modules"
touch "$work/src/web/index.html"
step "dependencies gone" "$install_and_build"
touch "$work/src/package-lock.json"
step "lock file changed" "$install_and_build"

if ((failures)); then
  echo "$failures page build check(s) failed"
  exit 1
fi
echo "page build: 8 steps checked"
