#!/usr/bin/env bash
# Records the onboarding pictures and videos (ui/public/) from the real app on
# a private virtual display; see onboarding-media.mjs. Needs the page and the
# app built (VARQO_BINARY, default build/varqo). The files are committed; run
# this again when the workspace's look changes, then rebuild page and app.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/node-path.sh

if [ "${1:-}" != "--inside" ]; then
  missing=()
  for pair in ffmpeg:ffmpeg pngquant:pngquant optipng:optipng xdotool:xdotool Xvfb:xvfb \
    WebKitWebDriver:webkit2gtk-driver dbus-run-session:dbus gnome-keyring-daemon:gnome-keyring; do
    command -v "${pair%%:*}" >/dev/null || missing+=("${pair#*:}")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "installing ${missing[*]}" >&2
    apt-get install -y -q "${missing[@]}" >/dev/null
  fi
  # A fresh HOME: no theme, session or credential of an earlier run shows.
  home=$(mktemp -d)
  trap 'rm -rf "$home"' EXIT
  HOME=$home dbus-run-session -- "$0" --inside
  exit
fi

echo -n media | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
# Always a private display, so nothing else on screen ends up in the media.
unset DISPLAY
. scripts/virtual-display.sh
start_virtual_display
node scripts/onboarding-media.mjs
