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

# Each page image is shipped at about twice the largest size the page draws it at (sharp on a
# 2x screen), never more: the web process decodes and scales every pixel of it, in software when
# there is no GPU. The proportions stay those of the SVG canvas, since the logo's crop in the
# lockup is computed from them.
# The hero covers the whole window behind the frame: it keeps the canvas size.
render "$assets/quorvane-hero.svg" "$assets/quorvane-hero.png" 1672 941
# The logo is drawn at most 267 px wide (the lockup's 249 px box shows 93.4 % of the image; the
# sign-in panel draws it 240 px wide): 640 by 273 is the canvas at a third, its exact proportions.
render "$assets/quorvane-logo-light.svg" "$assets/quorvane-logo-light.png" 640 273
# The favicon is shown as a small icon, 32 px at the most.
render "$assets/quorvane-favicon.svg" "$assets/quorvane-favicon.png" 64 64
for size in 16 24 32 48 64 128 256; do
  render "$icons/quorvane-icon.svg" "$icons/quorvane-${size}.png" "$size" "$size"
done
