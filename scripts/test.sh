#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: native
# (CTest), page (Vitest) and end to end (the real app under Xvfb). Each test
# run gets a fresh HOME, its own D-Bus session and an unlocked keyring, so the
# credential store is the real Secret Service. Exits non-zero if any fails.
set -euo pipefail
cd "$(dirname "$0")/.."
# The same text handling whatever the caller's locale: a fresh machine's root
# shell has none, and tools such as xdotool then read no title holding "ó".
# C.UTF-8 comes with the C library.
export LC_ALL=C.UTF-8
scripts/deps.sh
scripts/build.sh
. scripts/node-path.sh

export VARQO_TEST_HOME
VARQO_TEST_HOME=$(mktemp -d)
trap 'rm -rf "$VARQO_TEST_HOME"' EXIT
HOME="$VARQO_TEST_HOME" dbus-run-session -- bash scripts/test-session.sh
