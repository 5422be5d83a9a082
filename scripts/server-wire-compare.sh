#!/usr/bin/env bash
# Compares the bytes that mock servers of two builds send back to the same
# raw requests (see server-wire-compare.mjs).
# Usage: scripts/server-wire-compare.sh OLD/varqo-invoke [NEW/varqo-invoke]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/node-path.sh
exec node scripts/server-wire-compare.mjs "$(realpath "$1")" "$(realpath "${2:-build/varqo-invoke}")"
