#!/usr/bin/env bash
# Start-up time and memory at rest, without and with a game page opened, on a private Xvfb
# against a fresh local service; each run with its own HOME.
#   bench/startup/run.sh [runs per row, default 3]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${VELMORO_BUILD_DIR:-$root/build}"
runs="${1:-3}"
[ -x "$build/bin/bench_startup" ] || { echo "build first: scripts/build" >&2; exit 1; }

source "$root/bench/support/run_common.sh"

# The web engine's sandbox cannot run as root; the client then shows 打开失败 instead of the page.
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
for mode in rest game; do
  for i in $(seq "$runs"); do
    export HOME="$work/home-$mode-$i"
    mkdir -p "$HOME"
    "$build/bin/bench_startup" $([ "$mode" = game ] && echo game) 2> "$work/client.log" \
      || { tail -20 "$work/client.log" >&2; exit 1; }
  done
done

# The program itself, as a user starts it: the web engine must not be in it at rest.
export HOME="$work/home-client"
mkdir -p "$HOME"
"$build/bin/Velmoro_Media" 2> "$work/velmoro.log" &
client=$!
pids+=($client)
sleep 30
printf 'Velmoro_Media 30 s after start | RSS %s MB | web engine %s\n' \
  "$(awk '/VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$client/status")" \
  "$(grep -q libQt6WebEngine "/proc/$client/maps" && echo loaded || echo 'not loaded')"
