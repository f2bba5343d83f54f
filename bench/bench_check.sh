#!/usr/bin/env bash
# kelto-check over a folder of 10,000 test files without default.bmp (so that every question
# looks for the fallback picture), against a loop that reads every file whole, splits it into
# lines and writes them out; each side a fresh process writing to /dev/null. Prints the median
# times and their ratio. Usage: bench/bench_check.sh [BIN_DIR] [FILES] [RUNS]
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
files=${2:-10000}
runs=${3:-7}
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
"$bin/bench_scan" --make "$work" "$files"
"$bin/bench_check" --plain "$work" > /dev/null # both sides start from a warm cache

seconds() { # the wall time of a command, in seconds
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}
check() { (cd "$work" && seconds "$bin/kelto-check" --json); }
plain() { seconds "$bin/bench_check" --plain "$work"; }
read -r check_s plain_s < <(alternate_medians check plain)
awk -v c="$check_s" -v p="$plain_s" -v n="$files" -v runs="$runs" 'BEGIN {
    printf "folder: %d test files without default.bmp, median of %d fresh processes each\n", n, runs
    printf "kelto-check: %.4f s\n", c
    printf "plain loop:  %.4f s\n", p
    printf "time ratio (kelto-check / plain loop): %.2f  (goal <= 3)\n", c / p
}'
