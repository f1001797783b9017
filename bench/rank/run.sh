#!/usr/bin/env bash
# Runs bench_rank_hover offscreen on a small local clip (made once beside the build).
#   bench/rank/run.sh [posters] [ms over each poster]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${VELMORO_BUILD_DIR:-$root/build}"
[ -x "$build/bin/bench_rank_hover" ] || { echo "build first: scripts/build" >&2; exit 1; }
clip="$build/bench-media/rank_preview_640x360.mp4"
if [ ! -s "$clip" ]; then
  mkdir -p "$(dirname "$clip")"
  ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=s=640x360:r=25:d=20 \
    -f lavfi -i sine=f=440:b=2:d=20 -c:v libx264 -preset ultrafast -b:v 500k -g 50 -pix_fmt yuv420p \
    -c:a aac -b:a 32k -ac 1 -shortest -movflags +faststart "${clip%.mp4}.part.mp4"
  mv "${clip%.mp4}.part.mp4" "$clip"
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
QT_QPA_PLATFORM=offscreen "$build/bin/bench_rank_hover" "$clip" "$@" 2> "$work/client.log" || { tail -20 "$work/client.log" >&2; exit 1; }
