#!/usr/bin/env bash
# The local servers under peers that hold on (see servers.mjs), for this
# build and, when given, an older varqo-invoke in the same run.
# Usage: bench/servers.sh [path/to/varqo-invoke] [path/to/baseline-varqo-invoke]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/node-path.sh
current=${1:-build/varqo-invoke}
exec node bench/servers.mjs "$(realpath "$current")" ${2:+"$(realpath "$2")"}
