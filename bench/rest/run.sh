#!/usr/bin/env bash
# Runs bench_rest on a private Xvfb (1920x1080) against a fresh local service, with its own HOME.
#   bench/rest/run.sh [seconds per state] [settle seconds]
# VELMORO_RENDERING=opengl|software bench/rest/run.sh   forces a render path (default: as the client picks).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${VELMORO_BUILD_DIR:-$root/build}"
command -v mpv >/dev/null || echo "mpv is not installed (apt-get install mpv): no reference rows" >&2
[ -x "$build/bin/bench_rest" ] || { echo "build first: scripts/build" >&2; exit 1; }

source "$root/bench/support/run_common.sh"

export HOME="$work/home"
mkdir -p "$HOME"
"$build/bin/bench_rest" "$@" 2> "$work/client.log" || { tail -20 "$work/client.log" >&2; exit 1; }
