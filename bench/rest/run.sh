#!/usr/bin/env bash
# Runs bench_rest on a private Xvfb (1920x1080) against a fresh local service, with its own HOME.
#   bench/rest/run.sh [seconds per state] [settle seconds]
# VELMORO_RENDERING=opengl|software bench/rest/run.sh   forces a render path (default: as the client picks).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${VELMORO_BUILD_DIR:-$root/build}"
command -v mpv >/dev/null || echo "mpv is not installed (apt-get install mpv): no reference rows" >&2
[ -x "$build/bin/bench_rest" ] || { echo "build first: scripts/build" >&2; exit 1; }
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

# The service's folder is the one the client's build trusts the certificate authority of.
mkdir -p "$build/devserver-data"
"$build/bin/velmoro-devserver" --data-dir "$build/devserver-data" --media-dir "$build/media" \
  --state "$work/state.json" --port-file "$work/ports.json" --request-log "${VELMORO_BENCH_REQUEST_LOG:-/dev/null}" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/ports.json" ] && break; sleep 0.1; done

export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
"$build/bin/bench_rest" "$@" 2> "$work/client.log" || { tail -20 "$work/client.log" >&2; exit 1; }
