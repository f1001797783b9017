#!/usr/bin/env bash
# Runs bench_short_swipe on a private Xvfb (1920x1080) against a fresh local service, with its own HOME.
#   bench/short/run.sh [swipes] [seconds at rest]
#   bench/short/run.sh engines [clip]   what one engine costs, paused with a clip loaded and playing it
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${VELMORO_BUILD_DIR:-$root/build}"
[ -x "$build/bin/bench_short_swipe" ] || { echo "build first: scripts/build" >&2; exit 1; }
"$root/scripts/gen-media" "$build/media" >/dev/null
# A 720x1280 clip for the engines mode, beside the service's (it serves the whole folder).
clip="$build/media/shorts/bench_720x1280.mp4"
if [ "${1:-}" = engines ] && [ ! -s "$clip" ]; then
  ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=s=720x1280:r=15:d=30 \
    -f lavfi -i sine=f=440:b=2:d=30 -c:v libx264 -preset ultrafast -b:v 600k -maxrate 600k -bufsize 600k \
    -g 30 -pix_fmt yuv420p -c:a aac -b:a 32k -ac 1 -shortest -movflags +faststart "${clip%.mp4}.part.mp4"
  mv "${clip%.mp4}.part.mp4" "$clip"
fi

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
"$build/bin/bench_short_swipe" "$@" 2> "$work/client.log" || { tail -20 "$work/client.log" >&2; exit 1; }
