#!/usr/bin/env bash
# The side-by-side sheet of the metafile corpus, docs/metafile-corpus.png: for every valid file
# its reference (Inkscape) and kelto's drawing, both 200 x 200, as the comparison test sees them.
# Usage: scripts/make-metafile-sheet.sh BUILD_DIR [OUT.png]; needs ImageMagick's montage.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?build folder}
out=${2:-$root/docs/metafile-corpus.png}
ours=$(mktemp -d)
trap 'rm -rf "$ours"' EXIT
QT_QPA_PLATFORM=offscreen KELTO_METAFILE_OUT=$ours "$build/bin/test_metafile_corpus" \
    drawnLikeTheReference >/dev/null 2>&1 || true
tiles=()
for ref in "$root"/tests/metafiles/references/*.png; do
    name=$(basename "$ref" .png)
    mine=$ours/$name.png
    [ -e "$mine" ] || mine="xc:#ff80ff" # refused: a magenta tile
    tiles+=(-label "$name" "$ref" -label "kelto" "$mine")
done
montage -background white -font DejaVu-Sans -pointsize 11 "${tiles[@]}" \
    -tile 8x -geometry 200x200+4+4 -bordercolor "#999" -border 1 "$ours/sheet.png"
# A palette of 256 colours (dithered) keeps the sheet small.
convert "$ours/sheet.png" -colors 256 -define png:compression-level=9 "PNG8:$out"
