#!/usr/bin/env bash
# Installs what is missing, builds the page and the app, and starts Varqo.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
exec build/varqo "$@"
