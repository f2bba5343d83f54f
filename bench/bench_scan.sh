#!/usr/bin/env bash
# The topic scan of a folder of 10,000 test files in a fresh process, against a plain
# readdir + open + read + close loop over the same folder in a fresh process. Prints the median
# times and their ratio. Usage: bench/bench_scan.sh [BIN_DIR] [FILES] [RUNS]
set -euo pipefail
bin=${1:-build/bin}
files=${2:-10000}
runs=${3:-7}
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
"$bin/bench_scan" --make "$work" "$files"
"$bin/bench_scan" --once plain "$work" > /dev/null # both sides start from a warm cache

# A side's seconds: the first field of what the program prints.
side() {
    local seconds _
    read -r seconds _ < <("$bin/bench_scan" --once "$1" "$work")
    echo "$seconds"
}
scan() { side scan; }
plain() { side plain; }
read -r scan_s plain_s < <(alternate_medians scan plain)
awk -v s="$scan_s" -v p="$plain_s" -v n="$files" -v runs="$runs" 'BEGIN {
    printf "folder: %d test files, median of %d fresh processes each\n", n, runs
    printf "topic scan:  %.4f s\n", s
    printf "plain loop:  %.4f s\n", p
    printf "time ratio (scan / plain loop): %.2f  (goal <= 1.5)\n", s / p
}'
