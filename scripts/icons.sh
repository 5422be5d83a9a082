#!/usr/bin/env bash
# Draws the application icons in icons/ from the logo (the AppLogo picture).
# The produced files are committed; CI does not run this.
# Needs: librsvg2-bin (rsvg-convert), icnsutils (png2icns), icoutils (icotool).
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/logo.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="28" height="28" viewBox="0 0 28 28" fill="none">
  <rect width="28" height="28" rx="6" fill="white" stroke="#18181b" stroke-width="1.5"/>
  <circle cx="9" cy="14" r="3.5" fill="#18181b"/>
  <circle cx="19" cy="10" r="3.5" fill="#18181b"/>
  <circle cx="19" cy="18" r="3.5" fill="#18181b"/>
  <path d="M12 14L16 10M12 14L16 18" stroke="#18181b" stroke-width="1.5"/>
</svg>
SVG

render() { rsvg-convert --width "$1" --height "$1" --format png "$work/logo.svg" -o "$2"; }

mkdir -p icons
for size in 16 32 48 128 256 512; do render "$size" "$work/$size.png"; done
cp "$work/32.png" icons/32x32.png
cp "$work/128.png" icons/128x128.png
cp "$work/256.png" icons/128x128@2x.png
png2icns icons/icon.icns "$work/16.png" "$work/32.png" "$work/128.png" "$work/256.png" "$work/512.png" >/dev/null
icotool --create --raw="$work/256.png" "$work/16.png" "$work/32.png" "$work/48.png" -o icons/icon.ico
ls -l icons
