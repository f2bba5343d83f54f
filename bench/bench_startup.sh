#!/usr/bin/env bash
# Start-up of kelto against an empty Qt Widgets window: the time from the start of the process
# to its first painted window, and the peak memory, in folders of 10 and 1,000 test files.
# Both programs run the same way, interleaved, in the same folders; the script prints medians and
# the ratios menu / empty window. A third program, the empty window with one labelled button,
# shows what any text costs by itself (the font system), for comparison.
#
# Usage: bench/bench_startup.sh [build-dir] [rounds]
#   build-dir  holds bin/bench_menufirstpaint, bin/bench_emptywindow and bin/bench_textwindow
#              (default: build)
#   rounds     runs of each program per folder (default: 30)
# With a display (DISPLAY set, e.g. under xvfb-run -s "-noreset" and dbus-run-session) the
# programs draw there; without one they use Qt's offscreen platform.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
rounds=${2:-30}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
menu="$build/bin/bench_menufirstpaint"
empty="$build/bin/bench_emptywindow"
text="$build/bin/bench_textwindow"
for program in "$menu" "$empty" "$text"; do
    [ -x "$program" ] || { echo "missing $program (build the bench targets first)" >&2; exit 1; }
done
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM=offscreen
fi
platform=${QT_QPA_PLATFORM:-xcb}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A folder of n test files of ten questions each, with the help text beside them.
make_folder() {
    local dir=$1 n=$2 i q
    mkdir -p "$dir"
    local body=""
    for q in 1 2 3 4 5 6 7 8 9 10; do
        body+=$'\\\xe2\\\r\n'"Question $q?"$'\r\n\\\xee\\\r\n'"one"$'\r\n'"two"$'\r\n'"three"$'\r\n'"four"$'\r\n'
    done
    body+=$'\\\xea\\\r\n'"1234123412"$'\r\n'
    for ((i = 1; i <= n; i++)); do
        printf 'Topic number %d\r\n%s' "$i" "$body" > "$dir/topic$i.klt"
    done
    cp "$root/examples/kelto.ref" "$dir/kelto.ref"
}

# One run: prints "<milliseconds> <peak KiB>".
run_once() {
    local program=$1 dir=$2 start end rss
    start=$EPOCHREALTIME
    rss=$(cd "$dir" && "$program" 2>/dev/null | awk '/^maxrss_kb/ {print $2}')
    end=$EPOCHREALTIME
    [ -n "$rss" ] || { echo "no first paint from $program" >&2; exit 1; }
    awk -v s="$start" -v e="$end" -v r="$rss" 'BEGIN { printf "%.3f %d\n", (e - s) * 1000, r }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "platform: $platform, rounds: $rounds"
for n in 10 1000; do
    folder="$work/tests$n"
    make_folder "$folder" "$n"
    : > "$work/menu$n" && : > "$work/empty$n" && : > "$work/text$n"
    # Warm the file cache and the font cache once, then rotate which program goes first.
    for program in "$menu" "$empty" "$text"; do run_once "$program" "$folder" > /dev/null; done
    for ((r = 0; r < rounds; r++)); do
        case $((r % 3)) in
        0) order="menu empty text" ;;
        1) order="empty text menu" ;;
        *) order="text menu empty" ;;
        esac
        for name in $order; do
            run_once "${!name}" "$folder" >> "$work/$name$n"
        done
    done
    for name in menu empty text; do
        declare "${name}_ms=$(cut -d' ' -f1 "$work/$name$n" | median)"
        declare "${name}_kb=$(cut -d' ' -f2 "$work/$name$n" | median)"
    done
    awk -v n="$n" -v mm="$menu_ms" -v em="$empty_ms" -v tm="$text_ms" \
        -v mk="$menu_kb" -v ek="$empty_kb" -v tk="$text_kb" 'BEGIN {
        printf "%4d test files: first paint %.1f ms vs empty window %.1f ms, ratio %.2f; ", n, mm, em, mm / em
        printf "peak memory %.1f MiB vs %.1f MiB, ratio %.2f\n", mk / 1024, ek / 1024, mk / ek
        printf "     (window with one labelled button: %.1f ms, ratio %.2f; %.1f MiB, ratio %.2f)\n", tm, tm / em, tk / 1024, tk / ek
    }'
done
