# Sourced by scripts that open the app's window: gives them a private X
# display (Xvfb) unless one is already set, and the environment that keeps
# WebKitGTK quiet and quick to start there. The display ends with the script.
export GTK_A11Y=none WEBKIT_DISABLE_COMPOSITING_MODE=1 NO_AT_BRIDGE=1

start_virtual_display() {
  [ -z "${DISPLAY:-}" ] || return 0
  local display=":$((90 + RANDOM % 800))"
  Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  VIRTUAL_DISPLAY_PID=$!
  trap 'kill $VIRTUAL_DISPLAY_PID 2>/dev/null' EXIT
  export DISPLAY=$display
  for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
}
