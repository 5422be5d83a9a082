#!/usr/bin/env bash
# Starts COMMAND, which opens Varqo's window, as a first-time user has it: a
# new HOME, a D-Bus session of its own and a private virtual display. Checks
# that the window shows within the wait and renders (a blank or unpainted
# window has few colours), and saves a screenshot of it. With --video it then
# turns to the onboarding's next slide and checks that its video plays.
#
#   scripts/window-check.sh --log FILE --screenshot FILE [--wait SECONDS]
#                           [--video FILE] -- COMMAND...
set -uo pipefail
log="" screenshot="" video="" wait=120
while [ $# -gt 0 ]; do
  case "$1" in
  --log) log=$2 && shift 2 ;;
  --screenshot) screenshot=$2 && shift 2 ;;
  --video) video=$2 && shift 2 ;;
  --wait) wait=$2 && shift 2 ;;
  --) shift && break ;;
  *) break ;;
  esac
done
if [ -z "$log" ] || [ -z "$screenshot" ] || [ $# -eq 0 ]; then
  echo "usage: $0 --log FILE --screenshot FILE [--wait SECONDS] [--video FILE] -- COMMAND..." >&2
  exit 2
fi

# shellcheck source=scripts/virtual-display.sh
. "$(dirname "$0")/virtual-display.sh"
start_virtual_display
HOME=$(mktemp -d)
export HOME
setsid dbus-run-session -- "$@" </dev/null >"$log" 2>&1 &
app=$!
trap 'kill -- -$app 2>/dev/null; kill $VIRTUAL_DISPLAY_PID 2>/dev/null' EXIT
started=$SECONDS
window=""
while [ -z "$window" ] && [ $((SECONDS - started)) -lt "$wait" ]; do
  kill -0 "$app" 2>/dev/null || { echo "$1 ended before a window showed" >&2; exit 1; }
  window=$(xdotool search --onlyvisible --name "^Varqo\$" 2>/dev/null | head -n 1)
  sleep 0.5
done
[ -n "$window" ] || { echo "no Varqo window after $wait s" >&2; exit 1; }
echo "window shown $((SECONDS - started)) s after $1 began"
sleep 8
kill -0 "$app" 2>/dev/null || { echo "the app ended after showing its window" >&2; exit 1; }
import -window "$window" "$screenshot"
colours=$(convert "$screenshot" -format %k info:)
echo "screenshot: $colours colours"
[ "$colours" -ge 200 ] || { echo "the window looks blank or unrendered" >&2; exit 1; }

[ -n "$video" ] || exit 0
# Frames taken a second apart differ only while the video plays.
timeout 10 xdotool windowfocus --sync "$window" key Right
sleep 3
import -window "$window" "$video"
first=$(convert "$video" rgb:- | md5sum)
frame=$(mktemp --suffix=.png)
for _ in 1 2 3 4 5 6; do
  sleep 1
  import -window "$window" "$frame"
  if [ "$(convert "$frame" rgb:- | md5sum)" != "$first" ]; then
    rm -f "$frame"
    echo "the onboarding video plays"
    exit 0
  fi
done
rm -f "$frame"
echo "the onboarding video does not play" >&2
exit 1
