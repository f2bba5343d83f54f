#!/usr/bin/env bash
# Start-up of kelto measured from outside: the time from starting the process to the first
# pixels of its first window on the X display (as the server's damage extension reports them),
# and the peak memory up to then, in folders of 10 and 1,000 test files. The baseline is
# bench_menustandin, the same menu built directly from Qt's own widgets in a one-window program;
# an empty Qt window of the menu's size shows the floor of any Qt start. All three run the same
# way, interleaved, in the same folders; the script prints medians and the ratios
# program / stand-in.
#
# Usage: xvfb-run -a -s "-screen 0 1024x768x24 -noreset" dbus-run-session -- \
#            bench/bench_startup.sh [build-dir] [rounds]
#   build-dir  holds bin/kelto, bin/firstframe, bin/bench_menustandin and bin/bench_emptywindow
#              (default: build)
#   rounds     runs of each program per folder (default: 30)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
rounds=${2:-30}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
probe="$build/bin/firstframe"
program="$build/bin/kelto"
standin="$build/bin/bench_menustandin"
empty="$build/bin/bench_emptywindow"
for binary in "$probe" "$program" "$standin" "$empty"; do
    [ -x "$binary" ] || { echo "missing $binary (build the program and the bench targets first)" >&2; exit 1; }
done
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under xvfb-run (see the usage above)" >&2; exit 1; }
unset QT_QPA_PLATFORM

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A folder of n test files of ten questions each, with the help text and the picture beside them.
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
    cp "$root/examples/kelto.ref" "$root/examples/default.bmp" "$dir/"
}

# One run: prints "<milliseconds> <peak KiB>".
run_once() {
    (cd "$2" && "$probe" "$1" 2>/dev/null) || { echo "no first frame from $1" >&2; exit 1; }
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "display $DISPLAY, rounds: $rounds"
for n in 10 1000; do
    folder="$work/tests$n"
    make_folder "$folder" "$n"
    : > "$work/program$n" && : > "$work/standin$n" && : > "$work/empty$n"
    # Warm the file cache and the font cache once, then rotate which program goes first.
    for binary in "$program" "$standin" "$empty"; do run_once "$binary" "$folder" > /dev/null; done
    for ((r = 0; r < rounds; r++)); do
        case $((r % 3)) in
        0) order="program standin empty" ;;
        1) order="standin empty program" ;;
        *) order="empty program standin" ;;
        esac
        for name in $order; do
            run_once "${!name}" "$folder" >> "$work/$name$n"
        done
    done
    for name in program standin empty; do
        declare "${name}_ms=$(cut -d' ' -f1 "$work/$name$n" | median)"
        declare "${name}_kb=$(cut -d' ' -f2 "$work/$name$n" | median)"
    done
    awk -v n="$n" -v pm="$program_ms" -v sm="$standin_ms" -v em="$empty_ms" \
        -v pk="$program_kb" -v sk="$standin_kb" -v ek="$empty_kb" 'BEGIN {
        printf "%4d test files: first frame %.1f ms vs stand-in %.1f ms, ratio %.2f; ", n, pm, sm, pm / sm
        printf "peak memory %.1f MiB vs %.1f MiB, ratio %.2f\n", pk / 1024, sk / 1024, pk / sk
        printf "     (empty window: %.1f ms, %.1f MiB)\n", em, ek / 1024
    }'
done
