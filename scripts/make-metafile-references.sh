#!/usr/bin/env bash
# Draws the reference PNG of every valid metafile of a corpus folder (tests/metafiles by default)
# with Inkscape's own EMF/WMF import: references/NAME.png beside the folder's generated/ files,
# 200 x 200 pixels on white. Inkscape sets its page to the picture's frame (EMF: the header's
# rclFrame; WMF: the placeable header's box, else the window) and the export maps that page to
# the whole image, stretched, as kelto stretches a picture over its box.
# Needs inkscape (not needed to build or test: the references are committed).
set -euo pipefail
corpus=${1:-"$(dirname "$0")/../tests/metafiles"}
mkdir -p "$corpus/references"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
for file in "$corpus"/generated/*.emf "$corpus"/generated/*.wmf; do
    [ -e "$file" ] || continue
    name=$(basename "$file")
    HOME=$home inkscape "$file" --export-type=png --export-area-page \
        --export-width=200 --export-height=200 \
        --export-background=white --export-background-opacity=1 \
        --export-filename="$corpus/references/$name.png" >/dev/null 2>&1 ||
        echo "no reference for $name" >&2
done
