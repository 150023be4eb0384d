#!/usr/bin/env bash
# Renders the product artwork from its SVG sources: the page images in web/src/assets and the
# application icons in icons/. Needs rsvg-convert (librsvg2-bin); ImageMagick only squeezes the PNGs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
assets="$root/web/src/assets"
icons="$root/icons"

render() { # svg png width height
  rsvg-convert -w "$3" -h "$4" -o "$2" "$1"
  if command -v convert >/dev/null; then
    # Flat artwork: strip metadata and let zlib work hardest; keeps every file small.
    convert "$2" -strip -define png:compression-level=9 "$2"
  fi
}

render "$assets/quorvane-hero.svg" "$assets/quorvane-hero.png" 1672 941
render "$assets/quorvane-logo-light.svg" "$assets/quorvane-logo-light.png" 1920 819
render "$assets/quorvane-favicon.svg" "$assets/quorvane-favicon.png" 1254 1254
for size in 16 24 32 48 64 128 256; do
  render "$icons/quorvane-icon.svg" "$icons/quorvane-${size}.png" "$size" "$size"
done
