#!/usr/bin/env bash
# Runs one of bench/'s scripts against the real app: executables given as
# [label=]path (default build/varqo, the first also as VARQO_BINARY), in a
# D-Bus session with an unlocked keyring, on a virtual display.
# Usage: bench/app-run.sh bench/SCRIPT.mjs [[label=]path/to/varqo ...]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/node-path.sh
script=$1
shift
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
  script=$1; shift
  xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" node "$script" "$@"' sh "$script" "${args[@]}" 2>&1 |
  grep --line-buffered -v '^dbus-daemon\|SpiRegistry\|GNOME_KEYRING_CONTROL'
