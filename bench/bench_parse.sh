#!/usr/bin/env bash
# Loading and parsing a 100 MB test file in a fresh process, against mapping it and splitting
# it into lines with memchr in a fresh process. Prints the median times, the time ratio and the
# peak memory against the file's size. The load is the program's own: the open that refuses
# anything but a regular file, the bounded read, the split and the parse. Usage: bench/bench_parse.sh [BIN_DIR] [MEGABYTES] [RUNS]
set -euo pipefail
bin=${1:-build/bin}
megabytes=${2:-100}
runs=${3:-7}
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
file="$work/big.klt"
"$bin/bench_parse" --make "$file" "$megabytes"
size_kb=$(( $(stat -c %s "$file") / 1024 ))
cat "$file" > /dev/null # both sides start from the page cache

# The two sides alternate, so that a busy machine slows both alike.
load_times="" split_times="" load_peak=0 load_growth=0
for _ in $(seq "$runs"); do
    read -r seconds before maxrss _ < <("$bin/bench_parse" --once load "$file")
    load_times+="$seconds"$'\n'
    (( maxrss > load_peak )) && load_peak=$maxrss
    (( maxrss - before > load_growth )) && load_growth=$(( maxrss - before ))
    read -r seconds _ _ _ < <("$bin/bench_parse" --once split "$file")
    split_times+="$seconds"$'\n'
done
load_s=$(printf '%s' "$load_times" | median)
split_s=$(printf '%s' "$split_times" | median)
awk -v l="$load_s" -v s="$split_s" -v p="$load_peak" -v g="$load_growth" -v f="$size_kb" \
    -v runs="$runs" 'BEGIN {
    printf "file: %.1f MB, median of %d fresh processes each\n", f / 1024, runs
    printf "load and parse:  %.3f s\n", l
    printf "map and split:   %.3f s\n", s
    printf "time ratio (load / split):            %.2f  (goal <= 2)\n", l / s
    printf "peak memory of the process / file:    %.2f  (goal <= 1.5)\n", p / f
    printf "peak memory growth of the load / file: %.2f\n", g / f
}'
