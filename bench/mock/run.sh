#!/usr/bin/env bash
# Mock server throughput, latency, memory and start-up against nginx (the
# practical ceiling, same static JSON) and json-server (same resource), all on
# loopback in one run, then a soak and a start/stop churn.
#   bench/mock/run.sh [build-dir]     (BENCH_SECONDS, SOAK_SECONDS, WRK_CONNECTIONS)
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/node-path.sh
build=${1:-build-mock}
seconds=${BENCH_SECONDS:-10}
soak=${SOAK_SECONDS:-60}
connections=${WRK_CONNECTIONS:-64}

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

free_port() { python3 -c 'import socket;s=socket.socket();s.bind(("127.0.0.1",0));print(s.getsockname()[1])'; }
wait_http() { for _ in $(seq 200); do curl -s -o /dev/null --noproxy '*' "$1" && return 0; sleep 0.1; done; return 1; }
rss_kib() { awk '/VmRSS/{print $2}' "/proc/$1/status"; }
# Resident memory of a process and its children (nginx workers, node under npx).
tree_rss_kib() {
  local total=0 p
  for p in $1 $(pgrep -P "$1" || true); do total=$((total + $(rss_kib "$p" 2>/dev/null || echo 0))); done
  echo $total
}

list='[{"active":true,"age":30,"id":1,"name":"Ana"},{"active":true,"age":30,"id":2,"name":"Ana"},{"active":true,"age":30,"id":3,"name":"Ana"}]'
item='{"active":true,"age":30,"id":2,"name":"Ana"}'
created='{"active":true,"age":30,"id":4,"name":"Ana"}'

# Mock server (the subject).
coproc MOCK { exec "$build/bench/mock_bench" serve; }
pids+=($MOCK_PID)
read -r mock_port <&"${MOCK[0]}"

# nginx answering the same bodies from memory.
nginx_port=$(free_port)
cat >"$work/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $work;
  server {
    listen 127.0.0.1:$nginx_port;
    default_type application/json;
    location = /users { if (\$request_method = POST) { return 201 '$created'; } return 200 '$list'; }
    location = /users/2 { return 200 '$item'; }
  }
}
CONF
/usr/sbin/nginx -c "$work/nginx.conf" -p "$work" &
pids+=($!)
nginx_pid=$!

# json-server with the same three records.
js_port=$(free_port)
mkdir -p "$work/js"
echo "{\"users\":$list}" >"$work/js/db.json"
(cd "$work/js" && exec npx -y json-server@0.17.4 --quiet --port "$js_port" db.json >/dev/null 2>&1) &
pids+=($!)
js_pid=$!

wait_http "http://127.0.0.1:$mock_port/users"
wait_http "http://127.0.0.1:$nginx_port/users"
wait_http "http://127.0.0.1:$js_port/users" || { echo "json-server did not start"; exit 1; }

cat >"$work/post.lua" <<'LUA'
wrk.method = "POST"
wrk.body = '{"name":"Ana"}'
wrk.headers["Content-Type"] = "application/json"
LUA

# "requests/s p50_ms p99_ms" of one wrk run.
measure() {
  local url=$1 script=${2:-}
  local out
  out=$(wrk -t4 -c"$connections" -d"${seconds}s" --latency ${script:+-s "$script"} "$url")
  local rps p50 p99
  rps=$(awk '/Requests\/sec/{print $2}' <<<"$out")
  p50=$(awk '$1=="50%"{print $2}' <<<"$out")
  p99=$(awk '$1=="99%"{print $2}' <<<"$out")
  echo "$rps $(to_ms "$p50") $(to_ms "$p99")"
}
to_ms() { python3 -c "import sys;v=sys.argv[1];u=v.lstrip('0123456789.');n=float(v[:len(v)-len(u)]);print(round(n*{'us':0.001,'ms':1,'s':1000,'m':60000}[u],3))" "$1"; }

declare -A result
for server in mock nginx js; do
  case $server in mock) port=$mock_port ;; nginx) port=$nginx_port ;; js) port=$js_port ;; esac
  result[$server.list]=$(measure "http://127.0.0.1:$port/users")
  result[$server.item]=$(measure "http://127.0.0.1:$port/users/2")
  result[$server.post]=$(measure "http://127.0.0.1:$port/users" "$work/post.lua")
done
rss_mock=$(rss_kib "$MOCK_PID")
rss_nginx=$(tree_rss_kib "$nginx_pid")
rss_js=$(tree_rss_kib "$js_pid")

ratio() { python3 -c "import sys;a,b=float(sys.argv[1]),float(sys.argv[2]);print(f'{a/b:.2f}' if b else 'n/a')" "$1" "$2"; }
echo
echo "wrk -t4 -c$connections -d${seconds}s on 127.0.0.1 ($(nproc) cores)"
printf '%-8s %-6s %12s %9s %9s %14s %14s\n' endpoint server req/s p50_ms p99_ms "req/s÷nginx" "req/s÷json-srv"
for ep in list item post; do
  read -r m_rps m_p50 m_p99 <<<"${result[mock.$ep]}"
  read -r n_rps n_p50 n_p99 <<<"${result[nginx.$ep]}"
  read -r j_rps j_p50 j_p99 <<<"${result[js.$ep]}"
  printf '%-8s %-6s %12s %9s %9s %14s %14s\n' "$ep" mock "$m_rps" "$m_p50" "$m_p99" "$(ratio "$m_rps" "$n_rps")" "$(ratio "$m_rps" "$j_rps")"
  printf '%-8s %-6s %12s %9s %9s\n' "" nginx "$n_rps" "$n_p50" "$n_p99"
  printf '%-8s %-6s %12s %9s %9s\n' "" json-s "$j_rps" "$j_p50" "$j_p99"
done
echo "resident memory after load (KiB): mock=$rss_mock nginx=$rss_nginx json-server=$rss_js" \
  "(mock÷nginx $(ratio "$rss_mock" "$rss_nginx"), mock÷json-server $(ratio "$rss_mock" "$rss_js"))"

# Start-up: start_mock_server against binding a bare listener; json-server's
# time to first answer for scale.
"$build/bench/mock_bench" startup 200
js2_port=$(free_port)
t0=$(date +%s%N)
(cd "$work/js" && exec npx -y json-server@0.17.4 --quiet --port "$js2_port" db.json >/dev/null 2>&1) &
pids+=($!)
wait_http "http://127.0.0.1:$js2_port/users"
echo "json-server start to first answer: $(( ($(date +%s%N) - t0) / 1000000 )) ms"

# Soak: full load on the list for $soak s, resident memory every second.
samples=()
wrk -t4 -c"$connections" -d"${soak}s" "http://127.0.0.1:$mock_port/users" >"$work/soak.txt" &
wrk_pid=$!
while kill -0 "$wrk_pid" 2>/dev/null; do samples+=("$(rss_kib "$MOCK_PID")"); sleep 1; done
echo "soak ${soak}s: $(awk '/Requests\/sec/{print $2}' "$work/soak.txt") req/s, non-2xx: $(awk '/Non-2xx/{print $5}' "$work/soak.txt")" \
  "RSS KiB first=${samples[0]} max=$(printf '%s\n' "${samples[@]}" | sort -n | tail -1) last=${samples[-1]} (${#samples[@]} samples)"

# Churn: 1,000 servers started and stopped.
"$build/bench/mock_bench" churn 1000
