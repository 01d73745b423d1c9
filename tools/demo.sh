#!/usr/bin/env bash
# The demo: runs the plug-in in the stand-in host under Wine on a virtual display. The plug-in
# loads, the overlay opens on each tab, the camera flies and a track plays; PNG captures of each
# step go to build/demo. Expects the mingw preset to be built (tools/run.sh does that first).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

paths="$root/build/mingw/tests/standin/standin_paths.cmake"
if [ ! -f "$paths" ]; then
  echo "demo: the Windows build is missing; run tools/run.sh" >&2
  exit 1
fi
if ! grep -q 'Vistrane.asi' "$paths"; then
  echo "demo: the plug-in (Vistrane.asi) is not part of this build yet" >&2
  exit 1
fi

export WINEPREFIX="$root/build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;xinput9_1_0=n,b"
display_pid=""
cleanup() {
  # The Wine server must end before its display does.
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  if [ -n "$display_pid" ]; then
    kill "$display_pid" >/dev/null 2>&1 || true
    wait "$display_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    display_pid=$!
    export DISPLAY=":$n"
    for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    break
  fi
done
if [ -z "$display_pid" ]; then
  echo "demo: no free X display number" >&2
  exit 1
fi
mkdir -p "$WINEPREFIX"
wineboot -i >/dev/null 2>&1 || true

demo="$root/build/demo"
rm -rf "$demo"
mkdir -p "$demo"
echo "demo: running the plug-in in the stand-in host (display $DISPLAY)"
cmake -DPATHS="$paths" -DSCENARIO=demo -DINI=demo.ini -DFOLDER="$demo/host" \
  -P "$root/tests/standin/run_scenario.cmake"
cp "$demo"/host/captures/*.png "$demo"/
echo "demo: captures written to build/demo:"
for f in "$demo"/*.png; do
  echo "  build/demo/$(basename "$f")"
done
