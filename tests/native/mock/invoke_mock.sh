#!/usr/bin/env bash
# Starts a mock server through the command driver, talks to it with curl and
# stops it, as a script using the app's commands would.
set -euo pipefail
driver=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

coproc INVOKE { "$driver"; }
call() {
  echo "$1" >&"${INVOKE[1]}"
  local line
  IFS= read -r -t 10 line <&"${INVOKE[0]}" || fail "no answer to: $1"
  echo "$line"
}

started=$(call 'start_mock_server {"config":{"path":"/users","methods":["GET","POST"],"status":200,"headers":[],"body":"","fields":[{"name":"name","type":"string","value":"Ana"}]}}')
url=$(sed -n 's/.*"url":"\([^"]*\)".*/\1/p' <<<"$started")
id=$(sed -n 's/.*"id":"\(mock_[0-9]*\)".*/\1/p' <<<"$started")
[[ -n $url && -n $id ]] || fail "start answered $started"

body=$(curl -sS --noproxy '*' "$url/2")
[[ $body == '{"id":2,"name":"Ana"}' ]] || fail "GET item answered $body"
status=$(curl -sS --noproxy '*' -o /dev/null -w '%{http_code}' -X POST -d '{"name":"Bo"}' "$url")
[[ $status == 201 ]] || fail "POST answered $status"

[[ $(call "stop_mock_server {\"id\":\"$id\"}") == '{"ok":null}' ]] || fail "stop"
[[ $(call "stop_mock_server {\"id\":\"$id\"}") == '{"error":{"kind":"not_found","message":"Servidor no encontrado"}}' ]] ||
  fail "second stop"
if curl -sS --noproxy '*' -m 2 "$url" >/dev/null 2>&1; then fail "server still answers after stop"; fi
[[ $(call 'stop_all_mock_servers {}') == '{"ok":null}' ]] || fail "stop all"
exec {INVOKE[1]}>&-
wait
echo "ok"
