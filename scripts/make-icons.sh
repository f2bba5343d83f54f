#!/usr/bin/env bash
# Draws the PNG icons of the usual sizes from the SVG icons in dist/icons/hicolor/scalable
# (the programs' and the test file's) beside them in dist/icons/hicolor, where the install rules
# take them all. The PNGs are committed; run this after changing an SVG.
# Needs rsvg-convert (Debian: librsvg2-bin).
# Usage: scripts/make-icons.sh
set -euo pipefail
cd "$(dirname "$0")/../dist/icons/hicolor"
command -v rsvg-convert >/dev/null || { echo "rsvg-convert missing: apt-get install librsvg2-bin" >&2; exit 1; }
for size in 16 22 24 32 48 64 128 256; do
    for icon in apps/kelto apps/kelto-results mimetypes/application-x-kelto-test; do
        mkdir -p "${size}x${size}/${icon%/*}"
        rsvg-convert -w "$size" -h "$size" "scalable/$icon.svg" -o "${size}x${size}/$icon.png"
    done
done
