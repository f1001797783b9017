#!/usr/bin/env bash
# Runs bench_short_swipe on a private Xvfb (1920x1080) against a fresh local service, with its own HOME.
#   bench/short/run.sh [swipes] [seconds at rest]
#   bench/short/run.sh engines [clip]   what one engine costs, paused with a clip loaded and playing it
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${VELMORO_BUILD_DIR:-$root/build}"
[ -x "$build/bin/bench_short_swipe" ] || { echo "build first: scripts/build" >&2; exit 1; }
source "$root/bench/support/run_common.sh"
# A 720x1280 clip for the engines mode, beside the service's media (it serves the whole folder).
clip="$build/media/shorts/bench_720x1280.mp4"
if [ "${1:-}" = engines ] && [ ! -s "$clip" ]; then
  ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=s=720x1280:r=15:d=30 \
    -f lavfi -i sine=f=440:b=2:d=30 -c:v libx264 -preset ultrafast -b:v 600k -maxrate 600k -bufsize 600k \
    -g 30 -pix_fmt yuv420p -c:a aac -b:a 32k -ac 1 -shortest -movflags +faststart "${clip%.mp4}.part.mp4"
  mv "${clip%.mp4}.part.mp4" "$clip"
fi

export HOME="$work/home"
mkdir -p "$HOME"
"$build/bin/bench_short_swipe" "$@" 2> "$work/client.log" || { tail -20 "$work/client.log" >&2; exit 1; }
