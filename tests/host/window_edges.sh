#!/usr/bin/env bash
# The frameless window under a window manager (openbox, on a private Xvfb): its corner resizes
# it, dragging the tool bar moves it, a double click on the tool bar maximises and restores it.
set -euo pipefail
app="$1"
command -v openbox >/dev/null || { echo "openbox is not installed"; exit 1; }
work="$(mktemp -d)"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
source "$(cd "$(dirname "$0")/../.." && pwd)/scripts/lib/xvfb.sh"
start_private_xvfb 170 199
pids+=("$xvfb_pid")
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" "$app" >"$work/log" 2>&1 &
pids+=($!)
window=""
for _ in $(seq 100); do
  window="$(xdotool search --onlyvisible --name '^Velmoro_Media$' 2>/dev/null | head -n 1 || true)"
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no window"; cat "$work/log"; exit 1; }
sleep 2

geometry() { xdotool getwindowgeometry --shell "$window" | sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=//p' | tr '\n' ' '; echo; }
drag() { # x0 y0 x1 y1, in small steps as a hand does
  xdotool mousemove "$1" "$2"; sleep 0.2
  xdotool mousedown 1; sleep 0.2
  for i in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $(( $1 + ($3 - $1) * i / 10 )) $(( $2 + ($4 - $2) * i / 10 )); sleep 0.05
  done
  sleep 0.2; xdotool mouseup 1; sleep 0.5
}
near() { [ $(( $1 - $2 )) -le 4 ] && [ $(( $2 - $1 )) -le 4 ]; }
# A move starts once the pointer passed the drag threshold: the first steps are not followed.
roughly() { [ $(( $1 - $2 )) -le 24 ] && [ $(( $2 - $1 )) -le 24 ]; }

read -r x y w h < <(geometry)
echo "start: ${w}x${h} at $x,$y"

# The bottom-right corner: 120 px wider, 80 px higher.
drag $(( x + w - 3 )) $(( y + h - 3 )) $(( x + w - 3 + 120 )) $(( y + h - 3 + 80 ))
read -r x1 y1 w1 h1 < <(geometry)
echo "after the corner: ${w1}x${h1} at $x1,$y1"
near "$w1" $(( w + 120 )) && near "$h1" $(( h + 80 )) || { echo "the corner did not resize"; exit 1; }
near "$x1" "$x" && near "$y1" "$y" || { echo "the corner moved the window"; exit 1; }

# Double click on the bar: maximised to the screen, then back.
xdotool mousemove $(( x1 + 720 )) $(( y1 + 30 )); sleep 0.2
xdotool click --repeat 2 --delay 80 1; sleep 1
read -r x3 y3 w3 h3 < <(geometry)
echo "after a double click: ${w3}x${h3} at $x3,$y3"
[ "$w3" -ge 1900 ] && [ "$h3" -ge 1000 ] || { echo "not maximised"; exit 1; }
xdotool mousemove $(( x3 + 720 )) $(( y3 + 30 )); sleep 0.2
xdotool click --repeat 2 --delay 80 1; sleep 1
read -r x4 y4 w4 h4 < <(geometry)
echo "after a second double click: ${w4}x${h4} at $x4,$y4"
near "$w4" "$w1" && near "$h4" "$h1" || { echo "not restored"; exit 1; }
# An empty place of the tool bar, right of the search field: 150 px left, 60 px down.
bx=$(( x4 + 720 )); by=$(( y4 + 30 ))
drag "$bx" "$by" $(( bx - 150 )) $(( by + 60 ))
read -r x2 y2 w2 h2 < <(geometry)
echo "after the bar drag: ${w2}x${h2} at $x2,$y2"
roughly "$x2" $(( x4 - 150 )) && roughly "$y2" $(( y4 + 60 )) || { echo "dragging the bar did not move the window"; exit 1; }
[ "$w2" = "$w4" ] && [ "$h2" = "$h4" ] || { echo "dragging the bar resized the window"; exit 1; }

echo "edges, bar and double click work"
