#!/usr/bin/env bash
# The main command: sets the machine up, builds the plug-in (Vistrane.asi) and runs it in the
# stand-in host under Wine on a virtual display, writing captures to build/demo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tools/setup.sh
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$(nproc)"
exec tools/demo.sh
