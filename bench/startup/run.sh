#!/usr/bin/env bash
# Start-up figures, side by side in one run: time from exec to the page's first script, and idle
# memory (RSS and PSS of the UI, web and network processes), for the app and for a bare
# WebKitGTK window loading a tiny page. Prints figures only; nothing here passes or fails.
#   bash bench/startup/run.sh [path-to-quorvane-desktop] [runs]
set -uo pipefail
cd "$(dirname "$0")/../.."
app=$(realpath "${1:-build/quorvane-desktop}")
runs=${2:-5}
settle=${SETTLE_SECONDS:-3}

work=$(mktemp -d /tmp/quorvane-bench.XXXXXX)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill -TERM -- "-$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

cc -O2 -o "$work/bare-window" bench/startup/bare_window.c \
  $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1) || exit 1

setsid Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

# pid and every descendant.
tree() {
  local pid=$1 child
  echo "$pid"
  for child in $(ps -o pid= --ppid "$pid"); do tree "$child"; done
}

# kB of Rss and Pss for one process.
rollup() {
  awk '/^Rss:/{r=$2} /^Pss:/{p=$2} END{print r+0, p+0}' "/proc/$1/smaps_rollup" 2>/dev/null || echo "0 0"
}

# One start: prints "<ms to first script> <ui rss> <ui pss> <web rss> <web pss> <net rss> <net pss>".
one_run() {
  local binary=$1 home="$work/home" log="$work/log"
  rm -rf "$home" && mkdir -p "$home"
  local start
  start=$(date +%s%6N)
  setsid env HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
    XDG_CONFIG_HOME="$home/.config" QUORVANE_STARTUP_PROBE=1 \
    QUORVANE_API_BASE_URL=http://127.0.0.1:9 "$binary" 2>"$log" &
  local pid=$!
  local first=
  for _ in $(seq 300); do
    first=$(awk '/^startup-probe first-script/{print $3; exit}' "$log")
    [ -n "$first" ] && break
    sleep 0.05
  done
  sleep "$settle"
  local ui=(0 0) web=(0 0) net=(0 0) p comm m
  for p in $(tree "$pid"); do
    comm=$(cat "/proc/$p/comm" 2>/dev/null) || continue
    read -r -a m <<<"$(rollup "$p")"
    case "$comm" in
      WebKitWebProces*) web=($((web[0] + m[0])) $((web[1] + m[1]))) ;;
      WebKitNetworkPr*) net=($((net[0] + m[0])) $((net[1] + m[1]))) ;;
      *) ui=($((ui[0] + m[0])) $((ui[1] + m[1]))) ;;
    esac
  done
  kill -TERM -- "-$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  if [ -z "$first" ]; then
    echo "NA ${ui[*]} ${web[*]} ${net[*]}"
  else
    echo "$(((first - start) / 1000)) ${ui[*]} ${web[*]} ${net[*]}"
  fi
}

median() { sort -n | awk '{v[NR]=$1} END{ if (NR==0) print "NA"; else print (NR%2 ? v[(NR+1)/2] : int((v[NR/2]+v[NR/2+1])/2)) }'; }

declare -A result
for name in bare app; do
  binary=$work/bare-window
  [ "$name" = app ] && binary=$app
  : >"$work/$name.runs"
  for _ in $(seq "$runs"); do one_run "$binary" >>"$work/$name.runs"; done
  for col in 1 2 3 4 5 6 7; do
    result[$name,$col]=$(awk -v c="$col" '$1!="NA"{print $c}' "$work/$name.runs" | median)
  done
done

mib() { awk -v k="$1" 'BEGIN{ if (k=="NA") print "NA"; else printf "%.1f", k/1024 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (a=="NA"||b=="NA"||b==0) print "NA"; else printf "%.2fx", a/b }'; }
total() { echo $((${result[$1,2]} + ${result[$1,4]} + ${result[$1,6]})) $((${result[$1,3]} + ${result[$1,5]} + ${result[$1,7]})); }
read -r bare_rss bare_pss <<<"$(total bare)"
read -r app_rss app_pss <<<"$(total app)"

printf 'start-up, median of %s runs, idle memory %ss after the first script\n' "$runs" "$settle"
printf '%-30s %12s %12s %8s\n' "" "bare window" "quorvane" "ratio"
printf '%-30s %12s %12s %8s\n' "exec to first script (ms)" "${result[bare,1]}" "${result[app,1]}" "$(ratio "${result[app,1]}" "${result[bare,1]}")"
row() { printf '%-30s %12s %12s %8s\n' "$1" "$(mib "$2")" "$(mib "$3")" "$(ratio "$3" "$2")"; }
row "UI process RSS (MiB)" "${result[bare,2]}" "${result[app,2]}"
row "UI process PSS (MiB)" "${result[bare,3]}" "${result[app,3]}"
row "web process RSS (MiB)" "${result[bare,4]}" "${result[app,4]}"
row "web process PSS (MiB)" "${result[bare,5]}" "${result[app,5]}"
row "network process RSS (MiB)" "${result[bare,6]}" "${result[app,6]}"
row "network process PSS (MiB)" "${result[bare,7]}" "${result[app,7]}"
row "total RSS (MiB)" "$bare_rss" "$app_rss"
row "total PSS (MiB)" "$bare_pss" "$app_pss"
