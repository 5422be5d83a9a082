#!/usr/bin/env bash
# `cmake --install` lays out a desktop installation: the executable, its
# settings where it finds them, a valid desktop entry naming both, and the
# icons in the hicolor theme. The prefix holds a blank, so the entry's Exec
# has to be quoted.
set -uo pipefail
build=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/Varqo apps"
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
  cat "$work/install.log"
  exit 1
}

expected='bin/varqo
share/applications/com.varqo.app.desktop
share/icons/hicolor/128x128/apps/com.varqo.app.png
share/icons/hicolor/256x256/apps/com.varqo.app.png
share/icons/hicolor/32x32/apps/com.varqo.app.png
share/varqo/varqo-settings.json'
actual=$(cd "$prefix" && find . -type f | sed 's#^\./##' | LC_ALL=C sort)
[ "$actual" = "$expected" ] || fail "installed files: $actual"

for pair in 32x32.png:32x32 128x128.png:128x128 128x128@2x.png:256x256; do
  cmp -s "$source_dir/icons/${pair%%:*}" "$prefix/share/icons/hicolor/${pair#*:}/apps/com.varqo.app.png" ||
    fail "icon ${pair%%:*} is not the ${pair#*:} icon"
done

entry="$prefix/share/applications/com.varqo.app.desktop"
desktop-file-validate "$entry" >"$work/validate.log" 2>&1 || fail "desktop-file-validate: $(cat "$work/validate.log")"
for line in "Name=Varqo" "Exec=\"$prefix/bin/varqo\"" "Icon=com.varqo.app" "Categories=Development;Network;"; do
  grep -qxF -- "$line" "$entry" || fail "the desktop entry has no line $line"
done

# Without a display the app stops after reading its settings, so what it says
# shows whether it found them.
run_installed() {
  local status=0
  timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY -u VARQO_SETTINGS_FILE "$prefix/bin/varqo" \
    >"$work/out" 2>&1 || status=$?
  if [ "$status" -ne 101 ] || ! grep -qF -- "$1" "$work/out"; then
    fail "$2: status $status, said: $(head -c 400 "$work/out")"
  fi
}
run_installed "cannot open the display" "settings under the prefix"
rm "$prefix/share/varqo/varqo-settings.json"
run_installed "unable to read installation settings $prefix/share/varqo/varqo-settings.json" \
  "settings missing under the prefix"

[ "$failed" -eq 0 ] && echo "ok: installation"
exit $failed
