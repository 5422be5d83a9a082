#!/usr/bin/env bash
# Builds the Debian package of the app, build/package/varqo_VERSION_ARCH.deb
# (CPack, configured in packaging/install.cmake). Installs what is missing and
# builds first, as the other commands do.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
rm -f build/package/varqo_*.deb
cpack --config build/CPackConfig.cmake >build/package.log 2>&1 || {
  cat build/package.log >&2
  exit 1
}
for deb in build/package/varqo_*.deb; do
  echo "$deb"
  dpkg-deb --field "$deb" Version Installed-Size Depends Suggests
done
