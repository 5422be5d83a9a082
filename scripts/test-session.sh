#!/usr/bin/env bash
# Runs inside the test D-Bus session (see test.sh).
set -uo pipefail
cd "$(dirname "$0")/.."

echo -n test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
export GTK_A11Y=none WEBKIT_DISABLE_COMPOSITING_MODE=1 NO_AT_BRIDGE=1

# One virtual display for every test that opens a window.
if [ -z "${DISPLAY:-}" ]; then
  display=":$((90 + RANDOM % 400))"
  Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null' EXIT
  export DISPLAY=$display
  for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
fi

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
if compgen -G "tests/e2e/*.test.mjs" >/dev/null; then
  step "end-to-end tests" node --test --test-concurrency=1 tests/e2e/
fi
exit $failed
