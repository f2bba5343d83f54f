#!/usr/bin/env bash
# Plays every .emf and .wmf of a folder (any collection, kept outside the repository) through the
# picture helper under its filter, at the question's 200 x 200, as the program would, and counts
# what came of them: drawn, refused (the helper said the file is not a picture it can draw),
# killed (its system-call filter ended it), crashed (any other signal), or cut off (slower than
# the limit). With OUT set, each drawing is saved there as NAME.png, for a look or a comparison.
# Usage: scripts/measure-metafiles.sh FOLDER [HELPER]   (default HELPER: build/bin/kelto-metafile)
set -euo pipefail
dir=${1:?folder of metafiles}
helper=${2:-$(dirname "$0")/../build/bin/kelto-metafile}
limit=${LIMIT_SECONDS:-10}
drawn=0 refused=0 killed=0 crashed=0 slow=0
answer=$(mktemp)
trap 'rm -f "$answer" "$answer.status"' EXIT
while IFS= read -r -d '' file; do
    name=$(basename "$file")
    ext=${name##*.}
    ext=${ext,,}
    size=$(stat -c %s "$file")
    # Through a pipe: the helper may write no file.
    { printf 'KMF1 %s 200 200 %s\n' "$ext" "$size"; cat "$file"; } |
        { timeout -s KILL "$limit" "$helper" 2>/dev/null; echo $? >"$answer.status"; } |
        cat >"$answer" || true
    status=$(cat "$answer.status")
    if [[ $status -eq 0 && $(stat -c %s "$answer") -eq 160000 ]]; then
        drawn=$((drawn + 1))
        if [[ -n ${OUT:-} ]]; then
            # Premultiplied 32-bit pixels, blue first, shown on white.
            convert -size 200x200 -depth 8 "bgra:$answer" -background white -flatten \
                "$OUT/$name.png"
        fi
        continue
    fi
    case $status in
    1) refused=$((refused + 1)); verdict=refused ;;
    159) killed=$((killed + 1)); verdict="killed by the filter" ;; # 128 + SIGSYS
    137) slow=$((slow + 1)); verdict="cut off after ${limit} s" ;;
    *) crashed=$((crashed + 1)); verdict="ended with $status" ;;
    esac
    echo "$name: $verdict"
done < <(find "$dir" -maxdepth 1 -type f \( -iname '*.emf' -o -iname '*.wmf' \) -print0 | sort -z)
echo "drawn $drawn, refused $refused, killed $killed, crashed $crashed, cut off $slow"
