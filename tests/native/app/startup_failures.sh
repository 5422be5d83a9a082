#!/usr/bin/env bash
# Every way the start can fail ends with its reason on standard error and
# exit status 101, before any window: run the app in each such setting.
set -uo pipefail
app=$1
settings=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkfifo "$work/fifo"
head -c $((1024 * 1024 + 1)) /dev/zero | tr '\0' ' ' >"$work/large.json"
echo '{"backendEndpoint": ' >"$work/broken.json"
failed=0

# expect NAME TEXT SETTINGS [LIMITS]: the app, started without a display
# with that settings file (and those ulimit options), exits 101 and its
# standard error holds TEXT.
expect() {
  local name=$1 text=$2 file=$3 limits=${4:-}
  local status=0
  timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY VARQO_SETTINGS_FILE="$file" \
    bash -c "${limits:+ulimit $limits && }exec \"\$0\"" "$app" >"$work/out" 2>&1 || status=$?
  if [[ $status -ne 101 ]] || ! grep -qF -- "$text" "$work/out"; then
    echo "FAIL: $name: status $status, said: $(head -c 400 "$work/out")"
    failed=1
  else
    echo "ok: $name"
  fi
}

expect "settings file is a FIFO" "$work/fifo: not a regular file" "$work/fifo"
expect "settings file is a device" "/dev/zero: not a regular file" /dev/zero
expect "settings file is too large" "larger than 1 MiB" "$work/large.json"
expect "settings file is not JSON" "the file is not valid JSON" "$work/broken.json"
expect "settings file is missing" "No such file or directory" "$work/none.json"
# A stack size near the address-space limit leaves room for one worker
# thread at most: the system refuses the rest.
expect "worker threads refused" "unable to start the worker threads: " "$settings" "-s 4000000 -v 6000000"
expect "no display" "error while running application: cannot open the display" "$settings"
exit $failed
