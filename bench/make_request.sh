#!/usr/bin/env bash
# make_request against a bare libcurl transfer, in interleaved rounds: each
# round runs this build's make_request_bench and, when given, an older one
# (BEFORE), each measuring its own bare libcurl baseline alternately with
# make_request. Prints every round and the medians of the ratios.
#   bench/make_request.sh [build-dir]     (ROUNDS (5), BEFORE, CPUS: taskset list)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${ROUNDS:-5}
subjects=(after)
declare -A binary=([after]="$build/bench/make_request_bench")
if [ -n "${BEFORE:-}" ]; then
  binary[before]=$BEFORE
  subjects=(before after)
fi
results=$(mktemp)
trap 'rm -f "$results"' EXIT
echo "load before: $(uptime | sed 's/.*load average: //')" >&2
for round in $(seq "$rounds"); do
  order=("${subjects[@]}")
  [ $((round % 2)) -eq 0 ] && order=($(printf '%s\n' "${subjects[@]}" | tac))
  for s in "${order[@]}"; do
    run=("${binary[$s]}" --benchmark_filter='make_request_vs|make_request_on_runtime|make_request_right_after|round_trip' --benchmark_format=json)
    [ -n "${CPUS:-}" ] && run=(taskset -c "$CPUS" "${run[@]}")
    "${run[@]}" 2>/dev/null | python3 -c '
import json, sys
for b in json.load(sys.stdin)["benchmarks"]:
    name = b["name"].split("/")[0]
    print(sys.argv[1], sys.argv[2], name, *(f"{b[k]:.1f}" if k.endswith("us") else f"{b[k]:.3f}"
          for k in ("median_us", "p99_us", "base_median_us", "base_p99_us", "median_x", "p99_x")))
' "$round" "$s" >>"$results"
  done
done
echo "load after: $(uptime | sed 's/.*load average: //')" >&2
python3 - "$results" <<'PY'
import sys, statistics as st
rows = [l.split() for l in open(sys.argv[1])]
print(f"{'round':5} {'build':6} {'benchmark':36} {'median_us':>9} {'p99_us':>9} {'base_med':>9} {'base_p99':>9} {'median_x':>8} {'p99_x':>7}")
for r in rows:
    print(f"{r[0]:5} {r[1]:6} {r[2]:36} {r[3]:>9} {r[4]:>9} {r[5]:>9} {r[6]:>9} {r[7]:>8} {r[8]:>7}")
print("medians over rounds:")
for build in dict.fromkeys(r[1] for r in rows):
    for name in dict.fromkeys(r[2] for r in rows):
        sel = [r for r in rows if r[1] == build and r[2] == name]
        if sel:
            print(f"  {build:6} {name:36} median_x {st.median(float(r[7]) for r in sel):.3f}"
                  f"  p99_x {st.median(float(r[8]) for r in sel):.3f}"
                  f"  median_us {st.median(float(r[3]) for r in sel):.1f}"
                  f"  base_median_us {st.median(float(r[5]) for r in sel):.1f}")
PY
