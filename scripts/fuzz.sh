#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each one
# briefly (FUZZ_SECONDS, default 5) from its seed corpus. Exits non-zero on
# the first crash or mismatch.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-5}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARQO_FUZZ=ON -DVARQO_BUILD_APP=OFF -DVARQO_BUILD_TESTS=OFF -DVARQO_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target fuzz_records fuzz_templates fuzz_mock_request >/dev/null
for target in records templates mock_request; do
  work=$(mktemp -d)
  dict=()
  [ -f "tests/fuzz/$target.dict" ] && dict=(-dict="tests/fuzz/$target.dict")
  echo "fuzz_$target: ${seconds}s"
  build-fuzz/tests/fuzz/fuzz_$target -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=1024 \
    -artifact_prefix="$work/" "${dict[@]}" "$work" "tests/fuzz/corpus/$target" 2>&1 | tail -n 2
  status=${PIPESTATUS[0]}
  rm -rf "$work"
  [ "$status" -eq 0 ] || exit "$status"
done
