#!/usr/bin/env bash
# Peak resident memory under peers that send without end (see memory.mjs),
# for this build and, when given, an older varqo-invoke in the same run.
# Usage: bench/memory.sh [path/to/varqo-invoke] [path/to/baseline-varqo-invoke]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/node-path.sh
current=${1:-build/varqo-invoke}
exec node bench/memory.mjs "$(realpath "$current")" ${2:+"$(realpath "$2")"}
