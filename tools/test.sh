#!/usr/bin/env bash
# Runs every test: sets the machine up, builds the native and the Windows trees, and runs the
# native tests and the Windows tests (under Wine, on one virtual display for the whole run).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

tools/setup.sh

status=0
# The sources follow .clang-format.
tools/check-sources.sh || status=1

# native: the tests and benchmarks; native-asan: the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer; native-tsan: the test binary under ThreadSanitizer; fuzz: the
# libFuzzer targets (clang), each run as a test for a minute; mingw: the plug-in and the Windows
# tests.
for preset in native native-asan native-tsan fuzz mingw; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

# One display and one Wine server for all Windows tests; the server ends before the display.
export WINEPREFIX="$root/build/wineprefix"
. "$root/tools/virtual-display.sh"
trap stop_virtual_display EXIT
start_virtual_display
prepare_wine_prefix

ctest --preset mingw -j "$jobs" || status=1
ctest --preset native-asan -j "$jobs" || status=1
ctest --preset fuzz -j "$jobs" || status=1
# Only the two-thread test runs under ThreadSanitizer.
ctest --preset native-tsan || status=1
# The native run comes last so that its summary closes the output.
ctest --preset native -j "$jobs" || status=1
exit $status
