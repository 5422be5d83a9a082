#!/usr/bin/env bash
# Cold start to first paint of the onboarding and resident memory after start
# (median of RUNS=5), against MiniBrowser on a static page as the baseline.
# Usage: bench/startup.sh [path/to/varqo]   (default build/varqo)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/node-path.sh
export VARQO_BINARY=${1:-${VARQO_BINARY:-build/varqo}}
VARQO_BINARY=$(realpath "$VARQO_BINARY")
. scripts/virtual-display.sh
start_virtual_display
HOME=$(mktemp -d) dbus-run-session -- sh -c \
  'echo -n bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; node bench/startup.mjs' 2>&1 |
  grep -v '^dbus-daemon\|SpiRegistry'
