#!/usr/bin/env bash
# Renders the player's guide (docs/guide.md) into FOLDER/Guide.html with the pictures it shows
# beside it in FOLDER/captures, for the release archive. Headings get the anchors that the
# guide's own links use (GitHub's rule: lower case, punctuation dropped, blanks to hyphens).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: render-guide.sh FOLDER}
mkdir -p "$out/captures"

{
  cat <<'HEAD'
<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Vistrane: the player's guide</title>
<style>
body { font-family: sans-serif; max-width: 52em; margin: 2em auto; padding: 0 1em; line-height: 1.5; }
table { border-collapse: collapse; margin: 1em 0; }
th, td { border: 1px solid #bbb; padding: 0.3em 0.6em; text-align: left; vertical-align: top; }
code { background: #eee; padding: 0 0.2em; }
img { max-width: 100%; }
</style>
</head>
<body>
HEAD
  cmark-gfm -e table -e autolink "$root/docs/guide.md" | awk '
    match($0, /^<h[1-6]>.*<\/h[1-6]>$/) {
      level = substr($0, 3, 1)
      text = $0
      sub(/^<h[1-6]>/, "", text); sub(/<\/h[1-6]>$/, "", text)
      slug = tolower(text)
      gsub(/<[^>]*>/, "", slug)
      gsub(/&[a-z]+;/, "", slug)
      gsub(/[^a-z0-9 _-]/, "", slug)
      gsub(/ /, "-", slug)
      print "<h" level " id=\"" slug "\">" text "</h" level ">"
      next
    }
    { print }'
  cat <<'TAIL'
</body>
</html>
TAIL
} > "$out/Guide.html"

grep -o '](captures/[^)]*)' "$root/docs/guide.md" | sed 's/^](captures\///; s/)$//' | sort -u |
  while read -r picture; do
    cp "$root/docs/captures/$picture" "$out/captures/$picture"
  done
