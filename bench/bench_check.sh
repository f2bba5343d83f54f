#!/usr/bin/env bash
# kelto-check over a folder of 10,000 test files without default.bmp (so that every question
# looks for the fallback picture), against a loop that reads every file whole, splits it into
# lines and writes them out; each side a fresh process writing to /dev/null, the sides taking
# turns. kelto-check reads the files on every core this process may use, one worker per core:
# the goal's floor is the loop on one thread; the loop on as many threads as kelto-check has
# workers is the floor for those cores, and kelto-check with one worker shows what the cores
# bring. Prints each side's median time with the fastest and slowest run, the ratios, and
# kelto-check's peak memory over 1,000 files and over FILES files (it must not grow with the
# folder).
#
# Usage: bench/bench_check.sh [BIN_DIR] [FILES] [RUNS]
#   BENCH_LOAD=N in the environment keeps N busy loops running meanwhile (a loaded machine);
#   they are started after the folders are made and stopped when the script ends.
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
files=${2:-10000}
runs=${3:-7}
load=${BENCH_LOAD:-0}
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
cores=$(nproc)
"$bin/bench_scan" --make "$work" "$files"
small="$work/small"
mkdir "$small"
"$bin/bench_scan" --make "$small" 1000

burners=()
stop_burners() {
    local pid
    for pid in "${burners[@]}"; do
        kill "$pid" 2> /dev/null || true
    done
    for pid in "${burners[@]}"; do
        wait "$pid" 2> /dev/null || true
    done
    burners=()
}
trap 'stop_burners; rm -rf "$work"' EXIT
for ((i = 0; i < load; i++)); do
    (while :; do :; done) &
    burners+=($!)
done

"$bin/bench_check" --plain "$work" > /dev/null # every side starts from a warm cache
(cd "$work" && "$bin/kelto-check" --json > /dev/null) || true

seconds() { # the wall time of a command, in seconds
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null || true # kelto-check exits with 1: default.bmp is missing
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}
check() { (cd "$work" && seconds "$bin/kelto-check" --json); }
check_one() { (cd "$work" && KELTO_CHECK_WORKERS=1 seconds "$bin/kelto-check" --json); }
plain() { seconds "$bin/bench_check" --plain "$work"; }
plain_cores() { seconds "$bin/bench_check" --plain "$work" "$cores"; }

sides=(check plain plain_cores check_one)
declare -A times
for _ in $(seq "$runs"); do
    for side in "${sides[@]}"; do
        times[$side]+="$("$side")"$'\n'
    done
done
# "MEDIAN MIN MAX" of a side's times.
spread() {
    printf '%s' "${times[$1]}" | sort -g |
        awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)], v[1], v[NR] }'
}
peak() { # kelto-check's median peak memory in KiB over a folder, of three runs; WORKERS
    local dir=$1 workers=$2
    for _ in 1 2 3; do
        (cd "$dir" && KELTO_CHECK_WORKERS=$workers "$bin/bench_check" --peak "$bin/kelto-check" --json)
    done | median
}
read -r check_s check_lo check_hi < <(spread check)
read -r plain_s plain_lo plain_hi < <(spread plain)
read -r cores_s cores_lo cores_hi < <(spread plain_cores)
read -r one_s one_lo one_hi < <(spread check_one)
peak_small=$(peak "$small" "$cores")
peak_large=$(peak "$work" "$cores")
one_small=$(peak "$small" 1)
one_large=$(peak "$work" 1)
plain_peak=$(for _ in 1 2 3; do "$bin/bench_check" --peak "$bin/bench_check" --plain "$work"; done | median)
stop_burners

awk -v n="$files" -v runs="$runs" -v cores="$cores" -v load="$load" \
    -v c="$check_s" -v clo="$check_lo" -v chi="$check_hi" \
    -v p="$plain_s" -v plo="$plain_lo" -v phi="$plain_hi" \
    -v q="$cores_s" -v qlo="$cores_lo" -v qhi="$cores_hi" \
    -v o="$one_s" -v olo="$one_lo" -v ohi="$one_hi" \
    -v ms="$peak_small" -v ml="$peak_large" -v mp="$plain_peak" \
    -v m1s="$one_small" -v m1l="$one_large" 'BEGIN {
    printf "folder: %d test files without default.bmp, median (fastest-slowest) of %d fresh processes each\n", n, runs
    printf "cores for this process: %d; machine: %s\n", cores, (load > 0 ? sprintf("loaded with %d busy loops", load) : "as it is")
    printf "kelto-check, %2d workers:    %.4f s  (%.4f-%.4f)\n", cores, c, clo, chi
    printf "plain loop, one thread:     %.4f s  (%.4f-%.4f)\n", p, plo, phi
    printf "plain loop, %2d threads:     %.4f s  (%.4f-%.4f)\n", cores, q, qlo, qhi
    printf "kelto-check, one worker:    %.4f s  (%.4f-%.4f)\n", o, olo, ohi
    printf "time ratio (kelto-check / plain loop on one thread): %.2f  (goal <= 1.0)\n", c / p
    printf "time ratio (kelto-check / plain loop on %d threads): %.2f\n", cores, c / q
    printf "time ratio (one worker / plain loop on one thread): %.2f\n", o / p
    printf "peak memory, 1000 files / %d files: kelto-check %.1f / %.1f MiB (ratio %.2f), ", n, ms / 1024, ml / 1024, ml / ms
    printf "with one worker %.1f / %.1f MiB (ratio %.2f); plain loop %.1f MiB\n", m1s / 1024, m1l / 1024, m1l / m1s, mp / 1024
    printf "what the workers add: %.1f MiB over 1000 files, %.1f MiB over %d files\n", (ms - m1s) / 1024, (ml - m1l) / 1024, n
}'
