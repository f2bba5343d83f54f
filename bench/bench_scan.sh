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

# The two sides alternate, so that a busy machine slows both alike.
scan_times="" plain_times=""
for _ in $(seq "$runs"); do
    read -r seconds _ < <("$bin/bench_scan" --once scan "$work")
    scan_times+="$seconds"$'\n'
    read -r seconds _ < <("$bin/bench_scan" --once plain "$work")
    plain_times+="$seconds"$'\n'
done
scan_s=$(printf '%s' "$scan_times" | median)
plain_s=$(printf '%s' "$plain_times" | median)
awk -v s="$scan_s" -v p="$plain_s" -v n="$files" -v runs="$runs" 'BEGIN {
    printf "folder: %d test files, median of %d fresh processes each\n", n, runs
    printf "topic scan:  %.4f s\n", s
    printf "plain loop:  %.4f s\n", p
    printf "time ratio (scan / plain loop): %.2f  (goal <= 1.5)\n", s / p
}'
