#!/usr/bin/env bash
# Runs every test: sets the machine up, builds the native and the Windows trees, and runs the
# native tests and the Windows tests (under Wine, on one virtual display for the whole run).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

tools/setup.sh

# Every preset (and the format check) runs whatever the others gave; a line each at the end says
# how it went, so that a failure in an early preset is not hidden some thousand lines up.
results=()
passed=0
failed=()
run_preset() {
  local name=$1
  shift
  if "$@"; then
    results+=("test: $name passed")
    passed=$((passed + 1))
  else
    results+=("test: $name FAILED")
    failed+=("$name")
  fi
}
# The sources follow .clang-format (checked before building, but it does not stop the run).
run_preset format tools/check-sources.sh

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

run_preset mingw ctest --preset mingw -j "$jobs"
run_preset native-asan ctest --preset native-asan -j "$jobs"
run_preset fuzz ctest --preset fuzz -j "$jobs"
# Only the two-thread test runs under ThreadSanitizer.
run_preset native-tsan ctest --preset native-tsan
run_preset native ctest --preset native -j "$jobs"

echo
printf '%s\n' "${results[@]}"
echo "presets: $passed passed, ${#failed[@]} failed"
if [ ${#failed[@]} -gt 0 ]; then
  echo "test: failed presets: ${failed[*]}"
  exit 1
fi
