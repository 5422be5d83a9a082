#!/usr/bin/env bash
# Cold start to first paint of the onboarding and resident memory after start
# (median of RUNS=5), against MiniBrowser on a static page as the baseline.
# Usage: bench/startup.sh [path/to/varqo]   (default build/varqo)
set -euo pipefail
cd "$(dirname "$0")/.."
export VARQO_BINARY=${1:-${VARQO_BINARY:-build/varqo}}
VARQO_BINARY=$(realpath "$VARQO_BINARY")
export GTK_A11Y=none WEBKIT_DISABLE_COMPOSITING_MODE=1 NO_AT_BRIDGE=1
if [ -z "${DISPLAY:-}" ]; then
  display=":$((500 + RANDOM % 400))"
  Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null' EXIT
  export DISPLAY=$display
  for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
fi
HOME=$(mktemp -d) dbus-run-session -- sh -c \
  'echo -n bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; node bench/startup.mjs' 2>&1 |
  grep -v '^dbus-daemon\|SpiRegistry'
