# Sourced by scripts and test drivers that need a display of their own.
#   start_private_xvfb FIRST LAST
# starts Xvfb (1920x1080x24) on the first free display number in FIRST..LAST, exports DISPLAY,
# sets xvfb_pid (the caller stops it) and waits until the server answers. Each caller keeps to
# its own range, so runs side by side do not race for the same number.
start_private_xvfb() {
  local n
  xvfb_pid=""
  for n in $(seq "$1" "$2"); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb_pid=$!
      export DISPLAY=":$n"
      break
    fi
  done
  [ -n "$xvfb_pid" ] || { echo "no free X display in $1..$2" >&2; return 1; }
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
}
