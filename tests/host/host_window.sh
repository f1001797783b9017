#!/usr/bin/env bash
# The program as a user starts it: one frameless window of the size the placement rule gives
# for the screen, centred, and a clean exit when the window is closed.
set -euo pipefail
app="$1"; closer="$2"
home="$(mktemp -d)"; trap 'rm -rf "$home"' EXIT
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" "$app" >"$home/log" 2>&1 &
pid=$!

window=""
for _ in $(seq 100); do
  window="$(xdotool search --onlyvisible --name '^Velmoro_Media$' 2>/dev/null | head -n 1 || true)"
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no window"; cat "$home/log"; kill "$pid"; exit 1; }
count="$(xdotool search --onlyvisible --name '^Velmoro_Media$' | wc -l)"
[ "$count" -eq 1 ] || { echo "expected one window, found $count"; exit 1; }

read -r sw sh < <(xdpyinfo | awk '/dimensions:/ {split($2, d, "x"); print d[1], d[2]}')
if [ "$sw" -le 1400 ]; then ew=$sw; eh=$sh; else
  ew=$(( sw * 8 / 10 < 1400 ? sw * 8 / 10 : 1400 )); eh=$(( sh * 8 / 10 < 1080 ? sh * 8 / 10 : 1080 )); fi
geometry="$(xdotool getwindowgeometry "$window")"
echo "$geometry"
echo "$geometry" | grep -q "Geometry: ${ew}x${eh}" || { echo "expected ${ew}x${eh} on ${sw}x${sh}"; exit 1; }
echo "$geometry" | grep -q "Position: $(( (sw - ew) / 2 )),$(( (sh - eh) / 2 ))" || { echo "not centred"; exit 1; }
# Frameless: the window asks for no decorations.
xprop -id "$window" _MOTIF_WM_HINTS | grep -Eq '= 0x[0-9a-f]+, 0x[0-9a-f]+, 0x0' || { xprop -id "$window" _MOTIF_WM_HINTS; echo "window is decorated"; exit 1; }

"$closer" "$window"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "still running after close"; kill "$pid"; exit 1; fi
wait "$pid"; rc=$?
[ "$rc" -eq 0 ] || { echo "exit code $rc"; cat "$home/log"; exit 1; }
echo "closed cleanly"
