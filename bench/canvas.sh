#!/usr/bin/env bash
# Canvas render, auto-layout and drag frame time with 200 and 1,000 nodes,
# against 20 nodes in the same run (median of RUNS=5); see canvas.mjs.
# Usage: bench/canvas.sh [path/to/varqo]   (default build/varqo)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/node-path.sh
export VARQO_BINARY=$(realpath "${1:-${VARQO_BINARY:-build/varqo}}")
export GTK_A11Y=none WEBKIT_DISABLE_COMPOSITING_MODE=1 NO_AT_BRIDGE=1
HOME=$(mktemp -d) dbus-run-session -- sh -c 'echo -n bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" node bench/canvas.mjs' 2>&1 | grep -v '^dbus-daemon\|SpiRegistry'
