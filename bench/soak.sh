#!/usr/bin/env bash
# A long session on the real app under Xvfb (see soak.mjs): the web process's
# resident memory and the size of local storage's write-ahead log after each
# round, for each executable given, the first being the reference.
# Usage: bench/soak.sh [[label=]path/to/varqo ...]   (default build/varqo)
#        ROUNDS=12 ANSWER_KIB=140 REPEAT=20 bench/soak.sh ...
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
# The display the end-to-end tests use: the user's steps are written for it.
HOME=$(mktemp -d) dbus-run-session -- bash -c 'echo -n bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  . scripts/virtual-display.sh; unset DISPLAY; start_virtual_display
  node bench/soak.mjs "$@"' bash "${args[@]}" 2>&1 |
  grep --line-buffered -v '^dbus-daemon\|SpiRegistry\|GNOME_KEYRING_CONTROL'
