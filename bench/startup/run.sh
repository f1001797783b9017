#!/usr/bin/env bash
# Start-up time and memory at rest, without and with a game page opened, on a private Xvfb
# against a fresh local service; each run with its own HOME.
#   bench/startup/run.sh [runs per row, default 3]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${VELMORO_BUILD_DIR:-$root/build}"
runs="${1:-3}"
[ -x "$build/bin/bench_startup" ] || { echo "build first: scripts/build" >&2; exit 1; }
"$root/scripts/gen-media" "$build/media" >/dev/null

work="$(mktemp -d)"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

for n in $(seq 130 160); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    export DISPLAY=":$n"
    break
  fi
done
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

mkdir -p "$build/devserver-data"
"$build/bin/velmoro-devserver" --data-dir "$build/devserver-data" --media-dir "$build/media" \
  --state "$work/state.json" --port-file "$work/ports.json" --request-log /dev/null >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/ports.json" ] && break; sleep 0.1; done

# The web engine's sandbox cannot run as root; the client then shows 打开失败 instead of the page.
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR"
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
