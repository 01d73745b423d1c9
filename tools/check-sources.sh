#!/usr/bin/env bash
# Checks the tree's own sources (src, tests, bench, fuzz) against .clang-format without changing
# them; prints each line that would change and fails if any would. `clang-format -i FILE` fixes a
# file. Also checks that src/common includes nothing of the project outside src/common.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

status=0

# src/common is the base every folder builds on (the stand-in host links parts of it alone): its
# files may include each other, the system's and third-party headers, and no other folder of src.
src_folders=$(find src -mindepth 1 -maxdepth 1 -type d ! -name common -printf '%f\n' | paste -sd'|')
if grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<](${src_folders})/" -r src/common >&2; then
  echo "check-sources: src/common includes another folder of src (lines above)" >&2
  status=1
fi

mapfile -t sources < <(find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
if ! clang-format --dry-run -Werror "${sources[@]}"; then
  echo "check-sources: files above do not follow .clang-format (run clang-format -i on them)" >&2
  status=1
else
  echo "check-sources: ${#sources[@]} files follow .clang-format"
fi
exit $status
