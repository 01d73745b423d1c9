#!/usr/bin/env bash
# Builds the plug-in (mingw preset) and writes build/package/Vistrane-1.0.zip, laid out as it is
# unpacked into the game's folder:
#   scripts/Vistrane.asi                the plug-in
#   scripts/HalvrenVistrane.ini         its settings, with comments and day-one hotkeys
#   scripts/Vistrane/vistrane-track.exe the command-line tool for track files
#   scripts/Vistrane-licences/          the licences of what the plug-in and the tool carry inside them
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

tools/setup.sh
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$(nproc)" --target vistrane_plugin vistrane_track

version=1.0
out="$root/build/package"
stage="$out/stage"
licences="$stage/scripts/Vistrane-licences"
rm -rf "$stage"
mkdir -p "$licences" "$stage/scripts/Vistrane"

cp build/mingw/src/Vistrane.asi "$stage/scripts/Vistrane.asi"
cp src/resources/HalvrenVistrane.ini "$stage/scripts/HalvrenVistrane.ini"
cp build/mingw/src/cli/vistrane-track.exe "$stage/scripts/Vistrane/vistrane-track.exe"
# Dear ImGui, Zydis and Zycore are compiled in; the two fonts are embedded; the MinGW-w64 runtime
# (C runtime start-up code and the thread library) is linked in statically.
cp build/deps/imgui/LICENSE.txt "$licences/DearImGui-LICENSE.txt"
cp build/deps/zydis/LICENSE "$licences/Zydis-LICENSE.txt"
cp build/deps/zycore/LICENSE "$licences/Zycore-LICENSE.txt"
cp /usr/share/doc/fonts-dejavu-core/copyright "$licences/DejaVu-fonts-copyright.txt"
cp /usr/share/doc/fonts-lato/copyright "$licences/Lato-fonts-copyright.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$licences/MinGW-w64-runtime-copyright.txt"
# vistrane-track.exe carries nlohmann/json (header-only) and the same MinGW-w64 runtime.
cp /usr/share/doc/nlohmann-json3-dev/copyright "$licences/nlohmann-json-copyright.txt"

# Fixed times and order, so that the same build gives the same archive.
find "$stage" -exec touch -h -d '2000-01-01 00:00:00 UTC' {} +
archive="$out/Vistrane-$version.zip"
rm -f "$archive"
(cd "$stage" && find scripts -type f | LC_ALL=C sort | TZ=UTC zip -q -X -D "$archive" -@)
echo "$archive"
zip -sf "$archive"
