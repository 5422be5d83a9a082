#!/usr/bin/env bash
# Runs inside the test D-Bus session (see test.sh).
set -uo pipefail
cd "$(dirname "$0")/.."

echo -n test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
# One virtual display for every test that opens a window.
. scripts/virtual-display.sh
start_virtual_display

failed=0
step() {
  echo
  echo "==> $1"
  shift
  "$@" || failed=1
}

step "native tests" ctest --test-dir build --output-on-failure --parallel "$(nproc)"
step "fuzzing (brief)" scripts/fuzz.sh
step "page tests" npx vitest run
step "script tests" node --test scripts/*.test.mjs
if compgen -G "tests/e2e/*.test.mjs" >/dev/null; then
  step "end-to-end tests" node --test --test-concurrency=1 tests/e2e/
fi
exit $failed
