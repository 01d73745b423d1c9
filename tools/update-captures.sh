#!/usr/bin/env bash
# Copies the demo's captures (build/demo, written by tools/run.sh) into docs/captures under the
# names that docs/captures.txt gives them, recompressed: the README and the player's guide show
# only what the demo makes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
demo="$root/build/demo"
grep -v '^#' "$root/docs/captures.txt" | while read -r picture capture; do
  [ -n "$picture" ] || continue
  if [ ! -f "$demo/$capture" ]; then
    echo "update-captures: $demo/$capture is missing; run tools/run.sh first" >&2
    exit 1
  fi
  python3 "$root/tools/png_recompress.py" "$demo/$capture" "$root/docs/captures/$picture"
  echo "docs/captures/$picture <- build/demo/$capture"
done
