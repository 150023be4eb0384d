#!/usr/bin/env bash
# Installs a built tree into a staging folder (DESTDIR) under two prefixes and checks that a
# Linux desktop finds the app there: the executable in bin/ with its page extension, the launcher entry in
# share/applications/ naming that executable and an icon that exists in every hicolor size.
#   check_install.sh <build dir>
set -uo pipefail
build=$1
stage=$(mktemp -d /tmp/quorvane-install.XXXXXX)
trap 'rm -rf "$stage"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The width and height recorded in a PNG file's header.
png_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}

for prefix in /usr /opt/quorvane; do
  root="$stage/root-${prefix//\//_}"
  if ! DESTDIR="$root" cmake --install "$build" --prefix "$prefix" >"$stage/install.log" 2>&1; then
    cat "$stage/install.log" >&2
    fail "cmake --install --prefix $prefix failed"
    continue
  fi
  exe="$root$prefix/bin/quorvane-desktop"
  [ -x "$exe" ] || fail "$prefix: no executable at bin/quorvane-desktop"
  # The executable finds its page extension under the library folder, by a path relative to bin/.
  extension=$(find "$root$prefix" -name libquorvane-page-extension.so -path '*/quorvane-desktop/page-extension/*')
  [ -n "$extension" ] || fail "$prefix: no page extension under <libdir>/quorvane-desktop/page-extension"
  entry="$root$prefix/share/applications/quorvane-desktop.desktop"
  if [ ! -f "$entry" ]; then
    fail "$prefix: no launcher entry at share/applications/quorvane-desktop.desktop"
    continue
  fi
  grep -qx '\[Desktop Entry\]' "$entry" || fail "$prefix: the entry has no [Desktop Entry] group"
  grep -qx 'Type=Application' "$entry" || fail "$prefix: the entry is not an application"
  grep -qx 'Name=Quorvane' "$entry" || fail "$prefix: the entry is not named Quorvane"
  grep -qx "Exec=$prefix/bin/quorvane-desktop" "$entry" ||
    fail "$prefix: Exec does not name the installed executable: $(grep '^Exec=' "$entry")"
  grep -q '@' "$entry" && fail "$prefix: the entry still holds a placeholder"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -n "$icon" ] || fail "$prefix: the entry names no icon"
  for size in 16 24 32 48 64 128 256; do
    png="$root$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png"
    if [ ! -f "$png" ]; then
      fail "$prefix: no $size px icon at share/icons/hicolor/${size}x${size}/apps/$icon.png"
    elif [ "$(png_size "$png")" != "${size}x${size}" ]; then
      fail "$prefix: the $size px icon is $(png_size "$png")"
    fi
  done
  [ -f "$root$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
    fail "$prefix: no scalable icon"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || fail "$prefix: desktop-file-validate refused the entry"
  fi
done

if ((failures)); then
  echo "$failures install check(s) failed"
  exit 1
fi
echo "install layout: 2 prefixes checked"
