#!/usr/bin/env bash
# Mock server against nginx on loopback, in interleaved rounds: throughput,
# latency and CPU per request for GET of the collection, GET of one item and
# POST. Then, unless EXTRAS=0: json-server for scale, start-up, a soak and a
# start/stop churn.
#   bench/mock/run.sh [build-dir]
# Environment:
#   ROUNDS (5), BENCH_SECONDS (5), WRK_CONNECTIONS (64), WRK_THREADS (4)
#   LOOPS        the mock's server loops (VARQO_SERVER_LOOPS; default its own);
#                nginx always runs as many workers as the mock has loops
#   SERVER_CPUS  taskset list for the servers, e.g. 0,1 (default: no pinning)
#   WRK_CPUS     taskset list for wrk, e.g. 2-7 (default: no pinning)
#   NGINX_GET    files (default) or memory: where nginx's GET answers come from
#   BEFORE       a second mock_bench binary (an older build) measured in the
#                same rounds, for a before/after figure
#   EXTRAS (1), SOAK_SECONDS (60)
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/node-path.sh
build=${1:-build}
rounds=${ROUNDS:-5}
seconds=${BENCH_SECONDS:-5}
connections=${WRK_CONNECTIONS:-64}
wrk_threads=${WRK_THREADS:-4}
soak=${SOAK_SECONDS:-60}
extras=${EXTRAS:-1}
before=${BEFORE:-}

need=()
command -v wrk >/dev/null || need+=(wrk)
[ -x /usr/sbin/nginx ] || need+=(nginx-light)
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
fi
cmake --build "$build" --target mock_bench >/dev/null

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

pin() { # pin CPUS command...
  local cpus=$1
  shift
  if [ -n "$cpus" ]; then exec taskset -c "$cpus" "$@"; else exec "$@"; fi
}
run_pinned() {
  local cpus=$1
  shift
  if [ -n "$cpus" ]; then taskset -c "$cpus" "$@"; else "$@"; fi
}
free_port() { python3 -c 'import socket;s=socket.socket();s.bind(("127.0.0.1",0));print(s.getsockname()[1])'; }
wait_http() { for _ in $(seq 200); do curl -s -o /dev/null --noproxy '*' "$1" && return 0; sleep 0.1; done; return 1; }
rss_kib() { awk '/VmRSS/{print $2}' "/proc/$1/status"; }
tree_pids() { echo "$1" $(pgrep -P "$1" || true); }
# Resident memory of a process and its children (nginx workers, node under npx).
tree_rss_kib() {
  local total=0 p
  for p in $(tree_pids "$1"); do total=$((total + $(rss_kib "$p" 2>/dev/null || echo 0))); done
  echo $total
}
# CPU time in clock ticks of a process and its children.
tree_ticks() {
  local total=0 p
  for p in $(tree_pids "$1"); do
    total=$((total + $(awk '{print $14 + $15}' "/proc/$p/stat" 2>/dev/null || echo 0)))
  done
  echo $total
}

list='[{"active":true,"age":30,"id":1,"name":"Ana"},{"active":true,"age":30,"id":2,"name":"Ana"},{"active":true,"age":30,"id":3,"name":"Ana"}]'
item='{"active":true,"age":30,"id":2,"name":"Ana"}'
created='{"active":true,"age":30,"id":4,"name":"Ana"}'

# The subjects: the mock server of this build, and of an older one when asked.
[ -n "${LOOPS:-}" ] && export VARQO_SERVER_LOOPS=$LOOPS
coproc MOCK { pin "${SERVER_CPUS:-}" "$build/bench/mock_bench" serve; }
pids+=($MOCK_PID)
read -r mock_port mock_loops <&"${MOCK[0]}"
loops=${LOOPS:-${mock_loops:-1}}
subjects=(mock nginx)
declare -A port pid
port[mock]=$mock_port
pid[mock]=$MOCK_PID
if [ -n "$before" ]; then
  coproc BEFORE_MOCK { pin "${SERVER_CPUS:-}" "$before" serve; }
  pids+=($BEFORE_MOCK_PID)
  read -r port[before] _ <&"${BEFORE_MOCK[0]}"
  pid[before]=$BEFORE_MOCK_PID
  subjects=(before mock nginx)
fi

# nginx serving the same bodies as files from a folder its workers (which
# drop root's rights) can read, with as many workers as the mock has loops,
# and nothing that would hold it back: no log, no keep-alive request cap, the
# file handles cached. POST cannot be served from a file: it answers from
# memory. NGINX_GET=memory answers the GETs from memory too.
nginx_get=${NGINX_GET:-files}
mkdir -p "$work/www"
printf '%s' "$list" >"$work/www/users.json"
printf '%s' "$item" >"$work/www/users-2.json"
chmod 755 "$work" "$work/www"
chmod 644 "$work/www/"*
port[nginx]=$(free_port)
cat >"$work/nginx.conf" <<CONF
worker_processes $loops;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $work;
  default_type application/json;
  sendfile on;
  tcp_nodelay on;
  keepalive_requests 100000000;
  open_file_cache max=16 inactive=600s;
  open_file_cache_valid 600s;
  server {
    listen 127.0.0.1:${port[nginx]} reuseport;
$(if [ "$nginx_get" = memory ]; then cat <<MEMORY
    location = /users {
      if (\$request_method = POST) { return 201 '$created'; }
      return 200 '$list';
    }
    location = /users/2 { return 200 '$item'; }
MEMORY
else cat <<FILES
    location = /users {
      if (\$request_method = POST) { return 201 '$created'; }
      alias $work/www/users.json;
    }
    location = /users/2 { alias $work/www/users-2.json; }
FILES
fi)
  }
}
CONF
(pin "${SERVER_CPUS:-}" /usr/sbin/nginx -c "$work/nginx.conf" -p "$work") &
pids+=($!)
pid[nginx]=$!

# Every subject must answer each endpoint with the expected status and body
# (the POST answer's id varies).
check() { # subject method path status [body]
  local s=$1 method=$2 path=$3 status=$4 body=${5:-} got
  local args=(-s --noproxy '*' -o "$work/body" -w '%{http_code}')
  [ "$method" = POST ] && args+=(-X POST -H 'Content-Type: application/json' -d '{"name":"Ana"}')
  got=$(curl "${args[@]}" "http://127.0.0.1:${port[$s]}$path")
  if [ "$got" != "$status" ] || { [ -n "$body" ] && [ "$(cat "$work/body")" != "$body" ]; }; then
    echo "$s: $method $path answered $got $(head -c 200 "$work/body")" >&2
    exit 1
  fi
}
for s in "${subjects[@]}"; do
  wait_http "http://127.0.0.1:${port[$s]}/users" || { echo "$s did not start"; exit 1; }
  check "$s" GET /users 200 "$list"
  check "$s" GET /users/2 200 "$item"
  check "$s" POST /users 201
done

cat >"$work/post.lua" <<'LUA'
wrk.method = "POST"
wrk.body = '{"name":"Ana"}'
wrk.headers["Content-Type"] = "application/json"
LUA

ticks_per_second=$(getconf CLK_TCK)
to_ms() { python3 -c "import sys;v=sys.argv[1];u=v.lstrip('0123456789.');n=float(v[:len(v)-len(u)]);print(round(n*{'us':0.001,'ms':1,'s':1000,'m':60000}[u],3))" "$1"; }

# One wrk run: "req/s p50_ms p99_ms server_cpu_us_per_request wrk_busy non2xx".
# wrk_busy is the share of its threads' time that wrk itself was running: near
# 1 would mean the load generator, not the server, set the pace.
measure() {
  local subject=$1 url=$2 script=${3:-}
  local out cpu0 cpu1 wrk_cpu
  cpu0=$(tree_ticks "${pid[$subject]}")
  TIMEFORMAT='%3U %3S'
  { time run_pinned "${WRK_CPUS:-}" wrk -t"$wrk_threads" -c"$connections" -d"${seconds}s" --latency \
    ${script:+-s "$script"} "$url" >"$work/wrk.txt" 2>&1; } 2>"$work/wrk-cpu.txt"
  cpu1=$(tree_ticks "${pid[$subject]}")
  out=$(cat "$work/wrk.txt")
  wrk_cpu=$(awk '{print $1 + $2}' "$work/wrk-cpu.txt")
  local rps p50 p99 total non2xx
  rps=$(awk '/Requests\/sec/{print $2}' <<<"$out")
  if [ -z "$rps" ]; then
    echo "wrk against $subject failed: $out" >&2
    exit 1
  fi
  p50=$(awk '$1=="50%"{print $2}' <<<"$out")
  p99=$(awk '$1=="99%"{print $2}' <<<"$out")
  total=$(awk '/requests in/{print $1}' <<<"$out")
  non2xx=$(awk '/Non-2xx/{print $5}' <<<"$out")
  python3 - "$rps" "$(to_ms "$p50")" "$(to_ms "$p99")" "$((cpu1 - cpu0))" "$ticks_per_second" \
    "$total" "$wrk_cpu" "$seconds" "$wrk_threads" "${non2xx:-0}" <<'PY'
import sys
rps, p50, p99, ticks, hz, total, wrk_cpu, secs, threads, non2xx = sys.argv[1:]
cpu_us = int(ticks) / int(hz) * 1e6 / max(1, int(total))
busy = float(wrk_cpu) / (float(secs) * int(threads))
print(rps, p50, p99, f"{cpu_us:.1f}", f"{busy:.2f}", non2xx)
PY
}

echo "load before: $(uptime | sed 's/.*load average: //')" >&2
results="$work/results.tsv"
for round in $(seq "$rounds"); do
  for ep in list item post; do
    # A different order each round, so no subject always runs first.
    order=("${subjects[@]}")
    [ $(((round + ${#ep}) % 2)) -eq 0 ] && order=($(printf '%s\n' "${subjects[@]}" | tac))
    for s in "${order[@]}"; do
      case $ep in
      list) r=$(measure "$s" "http://127.0.0.1:${port[$s]}/users") ;;
      item) r=$(measure "$s" "http://127.0.0.1:${port[$s]}/users/2") ;;
      post) r=$(measure "$s" "http://127.0.0.1:${port[$s]}/users" "$work/post.lua") ;;
      esac
      echo "$round $ep $s $r" >>"$results"
    done
  done
  echo "round $round done, load $(uptime | sed 's/.*load average: //')" >&2
done

echo
echo "wrk -t$wrk_threads -c$connections -d${seconds}s, $rounds interleaved rounds, medians;" \
  "mock loops=${mock_loops:-?} nginx workers=$loops;" \
  "servers on CPUs ${SERVER_CPUS:-all}, wrk on CPUs ${WRK_CPUS:-all} ($(nproc --all) cores)"
python3 - "$results" "${subjects[@]}" <<'PY'
import sys, statistics as st
rows = [l.split() for l in open(sys.argv[1])]
subjects = sys.argv[2:]
data = {}
for rnd, ep, s, rps, p50, p99, cpu, busy, bad in rows:
    data.setdefault((ep, s), []).append((int(rnd), float(rps), float(p50), float(p99), float(cpu), float(busy), int(bad)))
def med(xs): return st.median(xs)
print(f"{'endpoint':8} {'server':7} {'req/s':>10} {'p50_ms':>8} {'p99_ms':>8} {'cpu_us/req':>10} {'wrk_busy':>8} {'non2xx':>6} {'req/s÷nginx':>11} {'p99÷nginx':>9}")
for ep in ("list", "item", "post"):
    base = {r[0]: r for r in data[(ep, "nginx")]}
    for s in subjects:
        rs = data[(ep, s)]
        ratio = med([r[1] / base[r[0]][1] for r in rs])
        p99r = med([r[3] / base[r[0]][3] for r in rs])
        extra = "" if s == "nginx" else f" {ratio:11.2f} {p99r:9.2f}"
        print(f"{ep:8} {s:7} {med([r[1] for r in rs]):10.0f} {med([r[2] for r in rs]):8.3f} {med([r[3] for r in rs]):8.3f}"
              f" {med([r[4] for r in rs]):10.1f} {max(r[5] for r in rs):8.2f} {sum(r[6] for r in rs):6d}{extra}")
PY
echo "load after: $(uptime | sed 's/.*load average: //')"
echo "resident memory after load (KiB): mock=$(rss_kib "${pid[mock]}") nginx=$(tree_rss_kib "${pid[nginx]}")"
[ "$extras" = 1 ] || exit 0

# json-server with the same three records, for scale.
js_port=$(free_port)
mkdir -p "$work/js"
echo "{\"users\":$list}" >"$work/js/db.json"
(cd "$work/js" && exec npx -y json-server@0.17.4 --quiet --port "$js_port" db.json >/dev/null 2>&1) &
pids+=($!)
js_pid=$!
wait_http "http://127.0.0.1:$js_port/users" || { echo "json-server did not start"; exit 1; }
js=$(wrk -t"$wrk_threads" -c"$connections" -d"${seconds}s" "http://127.0.0.1:$js_port/users" | awk '/Requests\/sec/{print $2}')
echo "json-server GET /users: $js req/s, resident memory $(tree_rss_kib "$js_pid") KiB"

# Start-up: start_mock_server against binding a bare loopback listener;
# json-server's time to first answer for scale.
"$build/bench/mock_bench" startup 200
js2_port=$(free_port)
t0=$(date +%s%N)
(cd "$work/js" && exec npx -y json-server@0.17.4 --quiet --port "$js2_port" db.json >/dev/null 2>&1) &
pids+=($!)
wait_http "http://127.0.0.1:$js2_port/users"
echo "json-server start to first answer: $(((($(date +%s%N) - t0)) / 1000000)) ms"

# Soak: full load on the list for $soak s, resident memory every second.
samples=()
wrk -t"$wrk_threads" -c"$connections" -d"${soak}s" "http://127.0.0.1:$mock_port/users" >"$work/soak.txt" &
wrk_pid=$!
while kill -0 "$wrk_pid" 2>/dev/null; do
  samples+=("$(rss_kib "${pid[mock]}")")
  sleep 1
done
echo "soak ${soak}s: $(awk '/Requests\/sec/{print $2}' "$work/soak.txt") req/s, non-2xx: $(awk '/Non-2xx/{print $5}' "$work/soak.txt")" \
  "RSS KiB first=${samples[0]} max=$(printf '%s\n' "${samples[@]}" | sort -n | tail -1) last=${samples[-1]} (${#samples[@]} samples)"

# Churn: 1,000 servers started and stopped.
"$build/bench/mock_bench" churn 1000
