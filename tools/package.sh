#!/usr/bin/env bash
# Builds the plug-in (mingw preset) and writes build/package/Vistrane-1.1.zip, laid out as it is
# unpacked into the game's folder:
#   scripts/Vistrane.asi                the plug-in
#   scripts/HalvrenVistrane.ini         its settings, with comments and day-one hotkeys
#   scripts/Vistrane/Guide.html         the player's guide (docs/guide.md), pictures in captures/
#   scripts/Vistrane/CHANGELOG.md       what changed in each version
#   scripts/Vistrane-licences/          the licences of what the plug-in carries inside it
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

tools/setup.sh
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$(nproc)" --target vistrane_plugin

version=1.1
out="$root/build/package"
stage="$out/stage"
tools/stage-package.sh build/mingw/src/Vistrane.asi "$stage"

# Fixed times and order, so that the same build gives the same archive.
find "$stage" -exec touch -h -d '2000-01-01 00:00:00 UTC' {} +
archive="$out/Vistrane-$version.zip"
rm -f "$archive"
(cd "$stage" && find scripts -type f | LC_ALL=C sort | TZ=UTC zip -q -X -D "$archive" -@)
echo "$archive"
zip -sf "$archive"
