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

export WINEPREFIX="$root/build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;xinput9_1_0=n,b"
. "$root/tools/virtual-display.sh"
trap stop_virtual_display EXIT
start_virtual_display || exit 1
prepare_wine_prefix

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
