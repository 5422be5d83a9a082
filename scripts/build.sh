#!/usr/bin/env bash
# Builds the page into dist/ and the native side (app, tests, driver) into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/node-path.sh
require_node
npm run --silent build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARQO_BUILD_APP=ON >/dev/null
cmake --build build --parallel "${VARQO_JOBS:-$(nproc)}"
