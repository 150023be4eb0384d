#!/usr/bin/env bash
# Start-up figures, side by side in one run, for the app and for a bare WebKitGTK window loading a
# tiny page (bench/startup/bare_window.c):
#   - exec to the page's first command (the app's desktop_config; the bare page's one message);
#   - exec to the first pixels of the page in the window (read back from the X server), on a first
#     launch (a new home: empty caches, shader cache included) and on a second launch with the same
#     home, and when the picture settles;
#   - idle memory (RSS and PSS of the UI, web and network processes) on the sign-in screen, and on
#     the signed-in frame after a stand-in sign-in (the stand-in service and the stand-in browser of
#     the end-to-end tests, a private keyring). The bare window has no sign-in: its column holds the
#     same idle page again.
# Runs alternate between the two (app first in odd rounds, bare first in even ones), so that a burst
# of load from elsewhere cannot land on one side only. Prints medians with the spread (min-max);
# nothing here passes or fails.
#   bash bench/startup/run.sh [path-to-quorvane-desktop] [rounds]
# APP_ENV / BARE_ENV: extra variables for one side, e.g. BARE_ENV=WEBKIT_DISABLE_COMPOSITING_MODE=1
# measures the bare window without WebKit's compositing path.
# APP_GPU_PATH=1: the app is shown a GPU render node (bench/startup/render_node_shim.c), so that it
# keeps WebKit's default drawing policy, the path it takes on a machine with a GPU.
# SHOTS_DIR: when set, a picture of the screen at each memory reading goes there (to check what
# was measured).
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
app=$(realpath "${1:-build/quorvane-desktop}")
rounds=${2:-5}
settle=${SETTLE_SECONDS:-2}

# The sign-in saves to the Secret Service: give the whole run a private keyring of its own.
# The session bus's own chatter is left out of the report.
if [ -z "${QUORVANE_PRIVATE_KEYRING_DIR:-}" ]; then
  exec bash tools/with-private-keyring.sh bash bench/startup/run.sh "$app" "$rounds" \
    > >(grep --line-buffered -v -E '^SpiRegistry') \
    2> >(grep --line-buffered -v -E '^(dbus-daemon|SpiRegistry)' >&2)
fi

work=$(mktemp -d /tmp/quorvane-bench.XXXXXX)
groups=()
cleanup() {
  local pgid
  for pgid in "${groups[@]}"; do kill -TERM -- "-$pgid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

cc -O2 -o "$work/bare-window" bench/startup/bare_window.c \
  $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1) || exit 1
cc -O2 -o "$work/window-probe" bench/startup/window_probe.c $(pkg-config --cflags --libs x11 xtst) ||
  exit 1
app_extra=${APP_ENV:-}
if [ -n "${APP_GPU_PATH:-}" ]; then
  cc -O2 -shared -fPIC -o "$work/render-node-shim.so" bench/startup/render_node_shim.c -ldl || exit 1
  mkdir -p "$work/dri" && : >"$work/dri/renderD128"
  app_extra="$app_extra LD_PRELOAD=$work/render-node-shim.so QUORVANE_BENCH_DEVICE_FOLDER=$work/dri"
  app_extra="$app_extra QUORVANE_BENCH_SHIM_TARGET=$(basename "$app")"
fi

setsid Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
groups+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

setsid node tools/stand-in-service/src/main.mjs --port 0 >"$work/service.log" 2>&1 &
groups+=($!)
base=
for _ in $(seq 100); do
  base=$(sed -n 's/^listening \(http:\/\/127\.0\.0\.1:[0-9]*\)$/\1/p' "$work/service.log" | head -n1)
  [ -n "$base" ] && break
  sleep 0.1
done
client_id=$(sed -n 's/^client id \(.*\)$/\1/p' "$work/service.log" | head -n1)
if [ -z "$base" ]; then
  echo "run.sh: the stand-in service did not start" >&2
  cat "$work/service.log" >&2
  exit 1
fi

# pid and every descendant.
tree() {
  local pid=$1 child
  echo "$pid"
  for child in $(ps -o pid= --ppid "$pid"); do tree "$child"; done
}

# "<ui rss> <ui pss> <web rss> <web pss> <net rss> <net pss>" in kB, for the process tree.
memory() {
  local ui=(0 0) web=(0 0) net=(0 0) p comm m
  for p in $(tree "$1"); do
    comm=$(cat "/proc/$p/comm" 2>/dev/null) || continue
    read -r -a m <<<"$(awk '/^Rss:/{r=$2} /^Pss:/{p=$2} END{print r+0, p+0}' "/proc/$p/smaps_rollup" 2>/dev/null || echo "0 0")"
    case "$comm" in
      WebKitWebProces*) web=($((web[0] + m[0])) $((web[1] + m[1]))) ;;
      WebKitNetworkPr*) net=($((net[0] + m[0])) $((net[1] + m[1]))) ;;
      *) ui=($((ui[0] + m[0])) $((ui[1] + m[1]))) ;;
    esac
  done
  echo "${ui[*]} ${web[*]} ${net[*]}"
}

# Ends a started process group and waits until none of it is left, so runs never overlap.
stop() {
  local pid=$1
  kill -TERM -- "-$pid" 2>/dev/null
  for _ in $(seq 60); do kill -0 -- "-$pid" 2>/dev/null || break; sleep 0.05; done
  kill -KILL -- "-$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

shot() {
  if [ -n "${SHOTS_DIR:-}" ]; then mkdir -p "$SHOTS_DIR" && import -window root "$SHOTS_DIR/$1.png"; fi
}

field() { awk -v k="$1" '$1==k{print $2; exit}' "$2"; }

# One launch. Sets: first (ms to first command), pixels, settled (ms), and leaves the process in
# $launched for the caller to measure and stop.
launch() {
  local name=$1 home=$2 log=$work/log binary extra
  if [ "$name" = app ]; then binary=$app extra=$app_extra; else binary=$work/bare-window extra=${BARE_ENV:-}; fi
  : >"$log"
  local start
  start=$(date +%s%6N)
  # shellcheck disable=SC2086
  setsid env HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
    XDG_CONFIG_HOME="$home/.config" XDG_STATE_HOME="$home/.local/state" \
    PATH="$root/tests/e2e/bin:$PATH" QUORVANE_STARTUP_PROBE=1 \
    QUORVANE_API_BASE_URL="$base" QUORVANE_OAUTH_ISSUER="$base" \
    QUORVANE_DESKTOP_OAUTH_CLIENT_ID="$client_id" $extra "$binary" 2>"$log" &
  launched=$!
  "$work/window-probe" first-pixels "$launched" "$start" 30000 >"$work/probe"
  pixels=$(field first-pixels "$work/probe")
  settled=$(field settled "$work/probe")
  local at
  at=$(awk '/^startup-probe first-script/{print $3; exit}' "$log")
  if [ -n "$at" ]; then first=$(((at - start) / 1000)); else first=NA; fi
}

# One round for one side: a first launch in a new home, then a second launch with that home, which
# signs in (the app) before its second measurement. Appends one line of figures.
round() {
  local name=$1 home=$work/home-$1 launched first pixels settled
  rm -rf "$home" && mkdir -p "$home"
  launch "$name" "$home"
  local first1=$first pixels1=$pixels settled1=$settled
  sleep "$settle"
  shot "$name-$i-screen"
  local screen
  screen=$(memory "$launched")
  stop "$launched"

  launch "$name" "$home"
  local first2=$first pixels2=$pixels settled2=$settled signin=NA
  if [ "$name" = app ]; then
    "$work/window-probe" keys "$launched" 30000 >"$work/probe"
    signin=$(field settled "$work/probe")
    [ "$(field changed "$work/probe")" = NA ] && signin=NA
  fi
  sleep "$settle"
  shot "$name-$i-frame"
  local frame
  frame=$(memory "$launched")
  stop "$launched"
  rm -rf "$home"
  echo "$first1 $first2 $pixels1 $pixels2 $settled1 $settled2 $signin $screen $frame" >>"$work/$name.runs"
}

: >"$work/app.runs"
: >"$work/bare.runs"
for i in $(seq "$rounds"); do
  if ((i % 2)); then order="app bare"; else order="bare app"; fi
  for name in $order; do round "$name"; done
  printf '.' >&2
done
echo >&2

# Column of the runs file -> "median min max" (NA when no run gave a figure).
stats() {
  awk -v c="$2" '$c!="NA"{print $c}' "$work/$1.runs" | sort -n |
    awk '{v[NR]=$1} END{ if (NR==0) print "NA NA NA"; else print (NR%2 ? v[(NR+1)/2] : int((v[NR/2]+v[NR/2+1])/2)), v[1], v[NR] }'
}
# Sum of columns, run by run, as a new column appended to each line.
add_sum() {  # name newcol cols...
  local name=$1
  shift
  awk -v cols="$*" '{n=split(cols,c," "); s=0; for(i=1;i<=n;i++){ if($c[i]=="NA"){s="NA";break} s+=$c[i] } print $0, s}' \
    "$work/$name.runs" >"$work/$name.tmp" && mv "$work/$name.tmp" "$work/$name.runs"
}
# Columns: 1-2 first command, 3-4 first pixels, 5-6 settled, 7 sign-in, 8-13 sign-in screen
# memory (ui rss pss, web rss pss, net rss pss), 14-19 the same for the signed-in frame; then the
# totals added here: 20 screen rss, 21 screen pss, 22 frame rss, 23 frame pss.
for name in app bare; do
  add_sum "$name" 8 10 12
  add_sum "$name" 9 11 13
  add_sum "$name" 14 16 18
  add_sum "$name" 15 17 19
done

cell() {  # median min max unit-divisor
  awk -v m="$1" -v lo="$2" -v hi="$3" -v d="$4" 'BEGIN{
    if (m=="NA") { print "NA"; exit }
    if (d==1) printf "%d (%d-%d)", m, lo, hi; else printf "%.1f (%.1f-%.1f)", m/d, lo/d, hi/d }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (a=="NA"||b=="NA"||b==0) print "NA"; else printf "%.2fx", a/b }'; }
row() {  # label column divisor
  local a b
  read -r -a b <<<"$(stats bare "$2")"
  read -r -a a <<<"$(stats app "$2")"
  printf '%-40s %22s %22s %7s\n' "$1" "$(cell "${b[@]}" "$3")" "$(cell "${a[@]}" "$3")" "$(ratio "${a[0]}" "${b[0]}")"
}

printf 'start-up: %s rounds (app and bare alternating), median (min-max); memory %ss after the picture settled\n' "$rounds" "$settle"
[ -n "${APP_ENV:-}" ] && printf 'app run with: %s\n' "$APP_ENV"
[ -n "${APP_GPU_PATH:-}" ] && printf 'app shown a GPU render node: WebKit draws with its default policy\n'

[ -n "${BARE_ENV:-}" ] && printf 'bare window run with: %s\n' "$BARE_ENV"
printf '%-40s %22s %22s %7s\n' "" "bare window" "quorvane" "ratio"
row "exec to first command, 1st launch (ms)" 1 1
row "exec to first command, 2nd launch (ms)" 2 1
row "first pixels, 1st launch (ms)" 3 1
row "first pixels, 2nd launch (ms)" 4 1
row "picture settled, 1st launch (ms)" 5 1
row "picture settled, 2nd launch (ms)" 6 1
read -r -a s <<<"$(stats app 7)"
printf '%-40s %22s %22s\n' "sign-in key press to frame settled (ms)" "" "$(cell "${s[@]}" 1)"
echo "memory, sign-in screen (MiB)"
row "  UI process RSS" 8 1024
row "  web process RSS" 10 1024
row "  network process RSS" 12 1024
row "  total RSS" 20 1024
row "  total PSS" 21 1024
echo "memory, signed-in frame (MiB; bare: its idle page again)"
row "  UI process RSS" 14 1024
row "  web process RSS" 16 1024
row "  network process RSS" 18 1024
row "  total RSS" 22 1024
row "  total PSS" 23 1024
