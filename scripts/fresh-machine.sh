#!/usr/bin/env bash
# Proves that a fresh Debian 12 needs only the README's two commands. Not part
# of CI: it takes a while and needs root on the host.
#
#   scripts/fresh-machine.sh [--reuse] [--package]
#
# Bootstraps a minimal Debian 12 (debootstrap --variant=minbase bookworm, from
# the Debian mirror the host's apt uses) in .fresh-machine/root, clones this
# repository at its HEAD commit into /root/varqo there and runs
# scripts/test.sh inside as root, in a clean environment. Then it starts the
# app there with scripts/start.sh on a virtual display, in a D-Bus session and
# a new HOME as a first-time user has, checks that the window shows and
# renders, and saves a screenshot of the onboarding as
# .fresh-machine/onboarding.png. Logs: .fresh-machine/*.log.
#
# --reuse keeps the root of an earlier run, with everything installed in it,
# and only lays a fresh clone: quicker, but the installing part of the two
# commands is then not proved again.
#
# --package proves the Debian package instead (scripts/fresh-package.sh): it
# builds it here with scripts/package.sh, installs it in a root of its own,
# .fresh-machine/package-root, with apt-get, and starts the installed app.
#
# Network: the root gets the host's apt proxy and mirror-date settings. Where
# the network's proxy presents certificates of its own, trust has to come from
# the host: its certificate bundle is copied into the root as
# /etc/ssl/host-ca.crt, and apt (Acquire::https::CaInfo), npm
# (npm_config_cafile), node (NODE_EXTRA_CA_CERTS), curl (CURL_CA_BUNDLE), git
# and OpenSSL (SSL_CERT_FILE) are pointed at it. On an ordinary network that
# bundle is just the usual public roots.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd -P)
work=$repo/.fresh-machine
root=$work/root

reuse=0
package=0
for arg in "$@"; do
  case "$arg" in
  --reuse) reuse=1 ;;
  --package) package=1 ;;
  *)
    echo "usage: $0 [--reuse] [--package]" >&2
    exit 2
    ;;
  esac
done
if [ "$(id -u)" -ne 0 ]; then
  echo "$0: needs root (debootstrap, mount, chroot)" >&2
  exit 1
fi

if [ "$package" -eq 1 ]; then
  . scripts/fresh-package.sh
  root=$work/package-root
fi

started=$SECONDS
elapsed() { printf '%dm%02ds' $(((SECONDS - $1) / 60)) $(((SECONDS - $1) % 60)); }
step() { printf '\n==> %s [%s]\n' "$1" "$(elapsed "$started")"; }

mounts_below() { awk -v r="$root/" 'index($2, r) == 1 { print $2 }' /proc/mounts; }

mounted=()
mount_in_root() { # mount arguments..., the target inside the root last
  local target=$root${*: -1}
  mount "${@:1:$#-1}" "$target"
  mounted+=("$target")
}

# Everything still running inside the root was started by this script.
stop_root_processes() {
  local signal dir
  for signal in TERM KILL; do
    for dir in /proc/[0-9]*; do
      if [ "$(readlink "$dir/root" 2>/dev/null)" = "$root" ]; then
        kill -"$signal" "${dir#/proc/}" 2>/dev/null || true
      fi
    done
    [ "$signal" = KILL ] || sleep 1
  done
}

cleanup() {
  [ -d "$root" ] || return 0
  stop_root_processes
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}"
  done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A run that was killed can leave its processes and mounts behind; nothing
# else mounts below the root. The root is only ever deleted with none left.
if [ -d "$root" ]; then
  stop_root_processes
  for target in $(mounts_below | sort -r); do umount "$target" || umount -l "$target"; done
  if [ -n "$(mounts_below)" ]; then
    echo "Still mounted below $root:" >&2
    mounts_below >&2
    exit 1
  fi
fi

# "URI SUITE" for every enabled deb source of the host, one-line or deb822.
host_sources() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk '$1 == "deb" { i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ } print $i, $(i + 1) }' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
      {
        types = ""; uris = ""; suites = ""; enabled = "yes"
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^[ \t]*#/ || index($i, ":") == 0) continue
          key = tolower(substr($i, 1, index($i, ":") - 1))
          value = substr($i, index($i, ":") + 1)
          if (key == "types") types = value
          else if (key == "uris") uris = value
          else if (key == "suites") suites = value
          else if (key == "enabled") enabled = value
        }
        if (types !~ /(^|[ \t])deb([ \t]|$)/ || enabled ~ /no/) next
        n = split(uris, u, /[ \t]+/); m = split(suites, s, /[ \t]+/)
        for (a = 1; a <= n; a++) for (b = 1; b <= m; b++) if (u[a] != "" && s[b] != "") print u[a], s[b]
      }' "$f"
  done
}
sources=$(host_sources)
mirror=$(awk '$2 == "bookworm" { print $1; exit }' <<<"$sources")
if [ -z "$mirror" ]; then
  echo "The host's apt sources name no Debian bookworm mirror." >&2
  exit 1
fi

# The host's network settings for apt: a proxy, and the date checks a
# snapshot mirror needs turned off.
apt_http_proxy="" apt_https_proxy="" apt_valid_until="" apt_check_date=""
eval "$(apt-config shell apt_http_proxy Acquire::http::Proxy apt_https_proxy Acquire::https::Proxy \
  apt_valid_until Acquire::Check-Valid-Until apt_check_date Acquire::Check-Date)"

host_ca=${SSL_CERT_FILE:-/etc/ssl/certs/ca-certificates.crt}
root_env=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin TERM="${TERM:-dumb}")
for name in http_proxy https_proxy no_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY; do
  [ -z "${!name:-}" ] || root_env+=("$name=${!name}")
done
if [ -f "$host_ca" ]; then
  root_env+=(NODE_EXTRA_CA_CERTS=/etc/ssl/host-ca.crt npm_config_cafile=/etc/ssl/host-ca.crt
    CURL_CA_BUNDLE=/etc/ssl/host-ca.crt SSL_CERT_FILE=/etc/ssl/host-ca.crt GIT_SSL_CAINFO=/etc/ssl/host-ca.crt)
fi
# A clean environment, as a root shell on a new machine has.
in_root() { chroot "$root" /usr/bin/env -i "${root_env[@]}" "$@"; }

mkdir -p "$work"
[ "$package" -eq 0 ] || build_package
if [ "$reuse" -eq 1 ] && [ -f "$root/.bootstrapped" ]; then
  step "reusing the root in $root"
else
  if ! command -v debootstrap >/dev/null; then
    step "installing debootstrap on the host"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=300 debootstrap >/dev/null
  fi
  rm -rf --one-file-system "$root"
  step "bootstrapping a minimal Debian 12 from $mirror"
  [ -z "$apt_http_proxy" ] || export http_proxy=$apt_http_proxy
  [ -z "$apt_https_proxy" ] || export https_proxy=$apt_https_proxy
  debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 || {
    tail -n 20 "$work/debootstrap.log" >&2
    exit 1
  }
  touch "$root/.bootstrapped"
fi

# What a machine on this network is given: the Debian suites the host uses,
# its apt network settings, trust and name resolution.
{
  for suite in bookworm bookworm-updates bookworm-security; do
    awk -v s="$suite" '$2 == s { print "deb " $1 " " s " main"; exit }' <<<"$sources"
  done
} >"$root/etc/apt/sources.list"
{
  [ -z "$apt_http_proxy" ] || echo "Acquire::http::Proxy \"$apt_http_proxy\";"
  [ -z "$apt_https_proxy" ] || echo "Acquire::https::Proxy \"$apt_https_proxy\";"
  [ -z "$apt_valid_until" ] || echo "Acquire::Check-Valid-Until \"$apt_valid_until\";"
  [ -z "$apt_check_date" ] || echo "Acquire::Check-Date \"$apt_check_date\";"
  [ ! -f "$host_ca" ] || echo 'Acquire::https::CaInfo "/etc/ssl/host-ca.crt";'
} >"$root/etc/apt/apt.conf.d/90host-network"
if [ -f "$host_ca" ]; then
  mkdir -p "$root/etc/ssl"
  cp "$host_ca" "$root/etc/ssl/host-ca.crt"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"

if [ "$package" -eq 0 ]; then
  commit=$(git rev-parse HEAD)
  step "cloning $(git rev-parse --short HEAD) into /root/varqo"
  if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "Uncommitted changes are not in the clone: it proves the HEAD commit only."
  fi
  rm -rf --one-file-system "$root/root/varqo"
  git clone --quiet --no-checkout "$repo" "$root/root/varqo"
  git -C "$root/root/varqo" checkout --quiet --detach "$commit"
fi

mount_in_root -t proc proc /proc
mount_in_root -t sysfs sysfs /sys
mount_in_root --bind /dev /dev
mount_in_root -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts /dev/pts
mount_in_root -t tmpfs -o mode=1777 shm /dev/shm
mount_in_root -t tmpfs -o mode=0755 run /run

if [ "$package" -eq 1 ]; then
  check_package
  exit
fi

step "scripts/test.sh in the fresh root (log: .fresh-machine/test.log)"
test_started=$SECONDS
if ! in_root bash -c 'cd /root/varqo && scripts/test.sh' </dev/null 2>&1 | tee "$work/test.log"; then
  echo "scripts/test.sh failed in the fresh root after $(elapsed "$test_started")." >&2
  exit 1
fi
test_time=$(elapsed "$test_started")

# Only this check needs a screenshot tool; it comes after the tests so that
# they run without it.
step "installing a screenshot tool in the root"
in_root apt-get install -y -qq --no-install-recommends imagemagick </dev/null >"$work/screenshot-tool.log" 2>&1 || {
  tail -n 20 "$work/screenshot-tool.log" >&2
  exit 1
}

step "scripts/start.sh in the fresh root (log: .fresh-machine/start.log)"
rm -f "$root/tmp/onboarding.png"
# Settings whose outside addresses all point at a closed loopback port, so the
# app reaches nothing beyond this machine.
sed -E 's#"https?://[^"]*"#"http://127.0.0.1:9"#' varqo-settings.json >"$root/tmp/loopback-settings.json"
start_check='cd /root/varqo && VARQO_SETTINGS_FILE=/tmp/loopback-settings.json scripts/window-check.sh \
  --log /tmp/start.log --screenshot /tmp/onboarding.png --wait 600 -- scripts/start.sh'
if ! in_root bash -c "$start_check"; then
  tail -n 30 "$root/tmp/start.log" >&2
  cp "$root/tmp/start.log" "$work/start.log"
  exit 1
fi
cp "$root/tmp/start.log" "$work/start.log"
cp "$root/tmp/onboarding.png" "$work/onboarding.png"

step "done"
echo "Fresh Debian 12: scripts/test.sh passed in $test_time; scripts/start.sh showed the app."
echo "Screenshot: .fresh-machine/onboarding.png. Whole run: $(elapsed "$started")."
