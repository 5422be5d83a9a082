# shellcheck shell=bash disable=SC2154 # sourced: work, repo, root and started are fresh-machine.sh's
# shellcheck disable=SC2016 # dpkg-query's formats, and what runs inside the root
# Sourced by scripts/fresh-machine.sh --package: proves the Debian package on
# a fresh Debian 12. The package is built here (build_package); then, in the
# fresh root, `apt-get install ./varqo_*.deb` must bring everything the app
# needs and nothing of the build, and the app that the desktop entry starts,
# run by an ordinary user with a new HOME on a virtual display, must show its
# window rendered and play the onboarding's video; removing the package must
# leave none of its files. Screenshots:
# .fresh-machine/package-onboarding.png and package-video.png; logs:
# .fresh-machine/package-*.log.

build_package() {
  step "scripts/package.sh (log: .fresh-machine/package-build.log)"
  scripts/package.sh </dev/null >"$work/package-build.log" 2>&1 || {
    tail -n 30 "$work/package-build.log" >&2
    exit 1
  }
  debs=(build/package/varqo_*.deb)
  deb=$repo/${debs[0]}
  echo "built $(basename "$deb")"
}

check_package() {
  local name
  name=$(basename "$deb")
  rm -f "$root"/tmp/varqo_*.deb
  cp "$deb" "$root/tmp/$name"

  step "apt-get install ./$name in the fresh root (log: .fresh-machine/package-install.log)"
  local install_started=$SECONDS
  in_root bash -c "cd /tmp && apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y ./$name" </dev/null \
    >"$work/package-install.log" 2>&1 || {
    tail -n 30 "$work/package-install.log" >&2
    exit 1
  }
  echo "installed in $(elapsed "$install_started"): $(grep -m1 'additional disk space' "$work/package-install.log")"
  echo "the package's Installed-Size: $(in_root dpkg-query -W -f='${Installed-Size}' varqo) KiB"
  if in_root ldd /usr/bin/varqo | grep 'not found'; then
    echo "the installed app misses libraries" >&2
    exit 1
  fi
  local dev
  dev=$(in_root dpkg-query -W -f='${Package}\n' | grep -E -- '-dev$' || true)
  if [ -n "$dev" ]; then
    echo "the package brought build packages: $dev" >&2
    exit 1
  fi

  # Only the check needs these; they come after the package so that they
  # cannot stand in for anything it lacks.
  step "installing a virtual display and a screenshot tool in the root"
  in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    xvfb xauth x11-utils xdotool imagemagick dbus </dev/null >"$work/package-tools.log" 2>&1 || {
    tail -n 20 "$work/package-tools.log" >&2
    exit 1
  }
  in_root id -u varqo-user >/dev/null 2>&1 || in_root useradd --create-home varqo-user
  mkdir -p "$root/tmp/varqo-scripts"
  cp scripts/window-check.sh scripts/virtual-display.sh "$root/tmp/varqo-scripts/"
  # The installed settings, with every outside address at a closed loopback
  # port, so the app reaches nothing beyond this machine.
  sed -E -i 's#"https?://[^"]*"#"http://127.0.0.1:9"#' "$root/usr/share/varqo/varqo-settings.json"
  rm -f "$root"/tmp/package-*.png "$root/tmp/package-app.log"

  step "starting the installed app from its desktop entry (log: .fresh-machine/package-app.log)"
  local check='
    command=$(sed -n "s/^Exec=//p" /usr/share/applications/com.varqo.app.desktop)
    [ "$command" = /usr/bin/varqo ] || { echo "the desktop entry runs \"$command\"" >&2; exit 1; }
    /tmp/varqo-scripts/window-check.sh --log /tmp/package-app.log \
      --screenshot /tmp/package-onboarding.png --video /tmp/package-video.png -- "$command"'
  if ! in_root runuser -u varqo-user -- bash -c "$check" </dev/null; then
    cp "$root/tmp/package-app.log" "$work/package-app.log" 2>/dev/null || true
    tail -n 30 "$work/package-app.log" >&2 || true
    exit 1
  fi
  cp "$root/tmp/package-app.log" "$work/package-app.log"
  cp "$root/tmp/package-onboarding.png" "$root/tmp/package-video.png" "$work/"

  step "apt-get remove varqo"
  in_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq varqo </dev/null \
    >"$work/package-remove.log" 2>&1 || {
    tail -n 20 "$work/package-remove.log" >&2
    exit 1
  }
  local left
  left=$(cd "$root" && ls -d usr/bin/varqo usr/share/varqo usr/share/applications/com.varqo.app.desktop \
    usr/share/icons/hicolor/*/apps/com.varqo.app.png 2>/dev/null) || true
  if [ -n "$left" ]; then
    echo "left behind after removal: $left" >&2
    exit 1
  fi

  step "done"
  echo "Fresh Debian 12: apt-get install ./$name brought what the app needs; the installed app showed its window and played the onboarding video; apt-get remove took it all away."
  echo "Screenshots: .fresh-machine/package-onboarding.png, package-video.png. Whole run: $(elapsed "$started")."
}
