#!/usr/bin/env bash
# Runs one 32-bit Windows program under Wine with the project's own prefix and a virtual display.
# CMake uses it as the emulator for the Windows build's tests. When no display is set, one is
# started for this program alone, with a prefix of its own (a Wine server must not outlive its
# display), and both end with the program.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}

. "$root/tools/virtual-display.sh"
if [ -z "${DISPLAY:-}" ]; then
  start_virtual_display || exit 1
  export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix-${DISPLAY#:}}
  trap stop_virtual_display EXIT
fi

export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix}
mkdir -p "$WINEPREFIX"
wine "$@"
