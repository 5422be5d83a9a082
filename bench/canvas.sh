#!/usr/bin/env bash
# Canvas render, auto-layout, drag, pan and idle frame time at 20, 200 and
# 1,000 nodes, each against 20 nodes in the same run; median of ROUNDS=5
# interleaved rounds (see canvas.mjs). Given several executables, each round
# measures all of them, so a build can be compared with another in one run.
# Usage: bench/canvas.sh [[label=]path/to/varqo ...]   (default build/varqo)
#        VIEW=wide bench/canvas.sh ...   four times as many nodes in view
#        STILL=1 bench/canvas.sh ...   with CSS animations (the edges' dash) stopped
#        taskset -c 0,1 bench/canvas.sh ...   the whole run on two cores
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/node-path.sh
args=()
for arg in "${@:-build/varqo}"; do
  case "$arg" in
  *=*) args+=("${arg%%=*}=$(realpath "${arg#*=}")") ;;
  *) args+=("$(realpath "$arg")") ;;
  esac
done
export VARQO_BINARY="${args[0]#*=}"
export GTK_A11Y=none WEBKIT_DISABLE_COMPOSITING_MODE=1 NO_AT_BRIDGE=1
HOME=$(mktemp -d) dbus-run-session -- sh -c 'echo -n bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" node bench/canvas.mjs "$@"' sh "${args[@]}" 2>&1 |
  grep --line-buffered -v '^dbus-daemon\|SpiRegistry\|GNOME_KEYRING_CONTROL'
