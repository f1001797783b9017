#!/usr/bin/env bash
# Bounded load test of velmoro-devserver on loopback: starts its own server on
# free ports, sends REQUESTS mixed service calls over the four API ports (and a
# few media range reads on the auxiliary port) with PARALLEL transfers in
# flight, then prints throughput, latency percentiles and the status counts.
# It stops by itself: every transfer has a time limit and the run as a whole one.
#
# usage: bench/devserver/load.sh [SERVER_BINARY] [REQUESTS] [PARALLEL]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
server="${1:-}"
if [ -z "$server" ]; then
  for candidate in "$root/build/bin/velmoro-devserver" "$root/build-devserver/bin/velmoro-devserver"; do
    [ -x "$candidate" ] && server="$candidate" && break
  done
fi
[ -x "$server" ] || { echo "load: build velmoro-devserver first, or pass its path" >&2; exit 1; }
requests="${2:-4000}"
parallel="${3:-16}"
[ "$requests" -le 20000 ] || { echo "load: at most 20000 requests" >&2; exit 1; }

work=$(mktemp -d /tmp/velmoro-load-XXXXXX)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/media/episodes"
head -c 2000000 /dev/urandom >"$work/media/episodes/episode_1_360p.mp4"
"$server" --data-dir "$work/data" --media-dir "$work/media" --ports 0,0,0,0 --aux-port 0 \
  --port-file "$work/ports.json" --request-log "$work/requests.log" >"$work/stdout.txt" 2>&1 &
pid=$!
for _ in $(seq 100); do [ -s "$work/ports.json" ] && break; sleep 0.05; done
[ -s "$work/ports.json" ] || { echo "load: server did not start" >&2; cat "$work/stdout.txt" >&2; exit 1; }
read -r -a api <<<"$(sed -E 's/.*"api":\[([0-9,]+)\].*/\1/; s/,/ /g' "$work/ports.json")"
aux=$(sed -E 's/.*"aux":([0-9]+).*/\1/' "$work/ports.json")
ca="$work/data/ca.pem"

post() { curl -s --cacert "$ca" -H 'content-type: application/json' -H 'code: QZ001' "$@"; }
token=$(post "https://127.0.0.1:${api[0]}/Pc/Authentication/Device/signUp" -d '{"phone_type":6,"uid":"LOAD-TEST"}' |
  sed -E 's/.*"token":"([^"]+)".*/\1/')
vod=$(post "https://127.0.0.1:${api[0]}/Pc/Micro/GetList" -d '{"pageSize":1,"page":1}' | sed -E 's/.*"vod_id":"([0-9]+)".*/\1/')
vurl=$((vod * 100 + 1))

# The mix: what a client sends while browsing and playing.
calls=(
  '/Index/indexPid|{"app_id":1,"type":1,"phone_type":6}'
  '/Index/CategoryList|{"pid":2}'
  '/Discover/GetIndex|{}'
  '/Discover/GetList|{"page":1,"pageSize":6,"cateId":101}'
  "/Resource/GetVodInfo|{\"vod_id\":\"$vod\"}"
  "/Resource/GetOnePlayList|{\"vod_id\":\"$vod\",\"pageSize\":2000,\"page\":1}"
  "/Resource/VurlDetail/showOne|{\"vod_id\":\"$vod\",\"vurl_id\":$vurl}"
  "/Resource/VodComment|{\"vod_id\":\"$vod\",\"pageSize\":500,\"page\":1}"
  '/Search/GetConditionList|{"keywords":"","area":"大陆","year":null,"tid":"2","sort":"score","lang":0,"class":"","page":1,"pageSize":10}'
  '/Ad/playAdInfo|{"phone_type":6,"app_id":1}'
  "/UserHistory/add|{\"app_id\":1,\"phone_type\":6,\"vod_id\":\"$vod\",\"play_title\":\"x\",\"totaltime\":30,\"nowtime\":10,\"episode\":\"第1集\",\"vurl_id\":$vurl,\"play_url\":\"\"}"
  '/UserHistory/index|{"page":1,"limit":20,"app_id":1,"phone_type":6}'
  '/Sensor/pushEvent|{"event":"ViewMovieSvr","phone_key":"k","properties":"{\"duration\":5}"}'
)

# Escape every body once; the loop below only copies text.
blocks=()
for call in "${calls[@]}"; do
  path="${call%%|*}" body="${call#*|}"
  body=${body//\\/\\\\}
  body=${body//\"/\\\"}
  blocks+=("header = \"content-type: application/json\"
header = \"code: QZ001\"
header = \"token: $token\"
data = \"$body\"
url = \"https://127.0.0.1:PORT/Pc$path\"")
done
common="cacert = \"$ca\"
silent
max-time = 20
output = /dev/null
write-out = \"%{http_code} %{time_total}\\n\""

config="$work/curl.conf"
{
  for i in $(seq 0 $((requests - 1))); do
    [ "$i" -gt 0 ] && echo "next"
    echo "$common"
    if [ $((i % 50)) -eq 49 ]; then
      echo "url = \"https://127.0.0.1:$aux/media/episodes/episode_1_360p.mp4\""
      echo "range = $(( (i * 7919) % 1900000 ))-$(( (i * 7919) % 1900000 + 65535 ))"
    else
      block="${blocks[$((i % ${#blocks[@]}))]}"
      echo "${block/PORT/${api[$((i % 4))]}}"
    fi
  done
} >"$config"

echo "load: $requests requests, $parallel in parallel, against $server"
start=$(date +%s.%N)
timeout 300 curl --no-progress-meter --parallel --parallel-max "$parallel" --config "$config" >"$work/results.txt" || true
end=$(date +%s.%N)

total=$(wc -l <"$work/results.txt")
secs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')
awk '{ printf "%.3f\n", $2 * 1000 }' "$work/results.txt" | sort -n >"$work/latency.txt"
pct() { sed -n "$(( ($1 * total + 99) / 100 ))p" "$work/latency.txt"; }
echo "load: $total responses in ${secs} s: $(awk -v n="$total" -v s="$secs" 'BEGIN { printf "%.0f", n / s }') requests/s"
echo "load: client-side latency ms  p50 $(pct 50)  p90 $(pct 90)  p99 $(pct 99)  max $(tail -1 "$work/latency.txt")"
awk '{ print $1 }' "$work/results.txt" | sort | uniq -c | awk '{ printf "load: HTTP %s x %s\n", $2, $1 }'
sed -nE 's/.*"ms":([0-9.]+).*/\1/p' "$work/requests.log" | sort -n >"$work/server-ms.txt"
logged=$(wc -l <"$work/server-ms.txt")
echo "load: server-side handling ms  p50 $(sed -n "$(( (50 * logged + 99) / 100 ))p" "$work/server-ms.txt")  p99 $(sed -n "$(( (99 * logged + 99) / 100 ))p" "$work/server-ms.txt")"
errors=$(sed -nE 's/.*"status":[0-9]+,"code":([0-9]+).*/\1/p' "$work/requests.log" | grep -vc '^2' || true)
echo "load: envelope codes other than 2xx in the request log: $errors"
if kill -0 "$pid" 2>/dev/null; then echo "load: server still up"; else echo "load: SERVER DIED" >&2; exit 1; fi
echo "load: server RSS $(awk '/VmRSS/ {print $2 " " $3}' "/proc/$pid/status")"
