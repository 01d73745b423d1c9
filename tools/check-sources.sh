#!/usr/bin/env bash
# Checks the tree's own sources (src, tests, bench, fuzz) against .clang-format without changing
# them; prints each line that would change and fails if any would. `clang-format -i FILE` fixes a
# file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

mapfile -t sources < <(find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
if ! clang-format --dry-run -Werror "${sources[@]}"; then
  echo "check-sources: files above do not follow .clang-format (run clang-format -i on them)" >&2
  exit 1
fi
echo "check-sources: ${#sources[@]} files follow .clang-format"
