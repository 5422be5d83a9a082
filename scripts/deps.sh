#!/usr/bin/env bash
# Installs what building, running and testing Varqo needs on Debian 12, then
# the page's npm packages. Safe to run again: it only installs what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libwebkit2gtk-4.1-dev libboost1.81-dev libboost-url1.81-dev libcurl4-openssl-dev
  nlohmann-json3-dev libbrotli-dev libsecret-1-dev
  gstreamer1.0-plugins-good gstreamer1.0-libav
  libgtest-dev libgmock-dev libbenchmark-dev
  gnome-keyring libsecret-tools dbus dbus-x11 xvfb xauth x11-utils webkit2gtk-driver xdotool
  ca-certificates curl
)

missing=()
command -v npm >/dev/null || packages+=(nodejs npm)
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
