#!/usr/bin/env bash
# Headless start: the whole client comes up offscreen and stays up.
set -euo pipefail
app="$1"
home="$(mktemp -d)"; trap 'rm -rf "$home"' EXIT
set +e
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" QT_QPA_PLATFORM=offscreen \
  timeout 8 "$app" >"$home/log" 2>&1
rc=$?
set -e
if [ "$rc" -ne 124 ]; then echo "exited early with $rc"; cat "$home/log"; exit 1; fi
if grep -q "uncaught" "$home/log"; then cat "$home/log"; exit 1; fi
echo "stayed up"
