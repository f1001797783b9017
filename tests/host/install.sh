#!/usr/bin/env bash
# `cmake --install` into a fresh prefix: program, library, desktop entry, icons and metainfo land
# where desktops look for them, the entry and the metainfo validate, and the entry's command
# starts the installed client (headless) from the prefix alone.
set -euo pipefail
build="$1"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

fail() { echo "$*"; exit 1; }
share="$prefix/share"
for f in bin/Velmoro_Media libexec/velmoro-gl-probe share/applications/io.velmoro.Media.desktop share/metainfo/io.velmoro.Media.metainfo.xml \
         share/icons/hicolor/scalable/apps/io.velmoro.Media.svg; do
  [ -e "$prefix/$f" ] || fail "missing $f"
done
ls "$prefix"/lib*/libApp.so* >/dev/null 2>&1 || ls "$prefix"/lib/*/libApp.so* >/dev/null 2>&1 || fail "missing libApp"
for size in 16 22 24 32 48 64 128 256 512; do
  png="$share/icons/hicolor/${size}x${size}/apps/io.velmoro.Media.png"
  [ -s "$png" ] || fail "missing icon $size"
  got="$(identify -format '%wx%h' "$png")"
  [ "$got" = "${size}x${size}" ] || fail "icon $size is $got"
done

desktop-file-validate "$share/applications/io.velmoro.Media.desktop" || fail "desktop entry invalid"
appstreamcli validate --no-net --pedantic "$share/metainfo/io.velmoro.Media.metainfo.xml" >"$work/as.log" 2>&1 \
  || { cat "$work/as.log"; fail "metainfo invalid"; }

# The installed program needs nothing from the build tree to find its library.
ldd "$prefix/bin/Velmoro_Media" | grep libApp | grep -q "$prefix" || { ldd "$prefix/bin/Velmoro_Media"; fail "libApp not from the prefix"; }

# The renderer probe runs from the prefix too (offscreen: it has no OpenGL to name, and says so
# by printing an empty line rather than failing).
QT_QPA_PLATFORM=offscreen "$prefix/libexec/velmoro-gl-probe" >"$work/probe.log" 2>&1 || { cat "$work/probe.log"; fail "the probe failed"; }

# The entry's command, as a launcher runs it.
exec_line="$(sed -n 's/^Exec=//p' "$share/applications/io.velmoro.Media.desktop")"
home="$work/home"; mkdir -p "$home"
set +e
PATH="$prefix/bin:$PATH" HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
  QT_QPA_PLATFORM=offscreen timeout 8 $exec_line >"$work/run.log" 2>&1
rc=$?
set -e
[ "$rc" -eq 124 ] || { cat "$work/run.log"; fail "the installed client exited with $rc"; }
echo "installed and started"
