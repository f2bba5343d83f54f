#!/usr/bin/env bash
# The first "Справка" with a help text at the window's capacity, of each shape, against the same
# window with one short line: the time from the press to the first paint of the text and the
# memory above the program's own, the median of fresh processes. Usage:
# bench/bench_help.sh [BIN_DIR] [RUNS]
set -euo pipefail
bin=${1:-build/bin}
runs=${2:-5}
capacity=$("$bin/bench_help" --capacity)
# side SHAPE BYTES: the medians "show_s growth_kb" of $runs fresh processes.
side() {
    local shows="" growths=""
    for _ in $(seq "$runs"); do
        read -r show _ before peak _ < <("$bin/bench_help" --once "$1" "$2" 2>/dev/null)
        shows+="$show"$'\n'
        growths+="$((peak - before))"$'\n'
    done
    echo "$(printf '%s' "$shows" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }') \
$(printf '%s' "$growths" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')"
}
read -r base_s base_kb < <(side text 60)
printf 'capacity: %d bytes; median of %d fresh processes each\n' "$capacity" "$runs"
printf '%-11s %9s %9s %11s\n' shape "show ms" "ratio" "memory MB"
printf '%-11s %9.1f %9s %11.1f\n' "one line" "$(awk -v s="$base_s" 'BEGIN{print s*1000}')" 1.00 \
    "$(awk -v k="$base_kb" 'BEGIN{print k/1024}')"
for shape in line ends words long-words text; do
    read -r s kb < <(side "$shape" "$capacity")
    awk -v n="$shape" -v s="$s" -v b="$base_s" -v k="$kb" 'BEGIN {
        printf "%-11s %9.1f %9.2f %11.1f\n", n, s * 1000, s / b, k / 1024 }'
done
echo "(goal: every shape shows within 200 ms and takes at most 64 MB)"
