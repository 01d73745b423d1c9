#!/usr/bin/env bash
# Runs one 32-bit Windows program under Wine with the project's own prefix and a virtual display.
# CMake uses it as the emulator for the Windows build's tests. An Xvfb display is started when
# none is set, and both the Wine server and that display end with the program.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}

own_display=""
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
      own_display=$!
      export DISPLAY=":$n"
      # A display of its own gets a prefix of its own: a Wine server must not outlive its display.
      export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix-$n}
      for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
      break
    fi
  done
fi

export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix}
mkdir -p "$WINEPREFIX"
wine "$@"
rc=$?

if [ -n "$own_display" ]; then
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  kill "$own_display" >/dev/null 2>&1 || true
  wait "$own_display" 2>/dev/null || true
fi
exit $rc
