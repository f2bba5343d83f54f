#!/usr/bin/env bash
# kelto-results over a lab's year: a journal of 100,000 finished attempts from 30 machines (about
# 1.2 million records). Opening it to a filled attempts table, in the real window (headless),
# against reading the same files and splitting them into lines; the opening's peak memory
# against the journal's size; and the time from the folder watcher's notice of an appended
# record to its row in «Сейчас». Each side a fresh process, the sides alternating.
# Usage: bench/bench_results.sh [BIN_DIR] [ATTEMPTS] [RUNS]
# LOAD=N keeps N busy loops running meanwhile, for the figures on a loaded machine.
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
attempts=${2:-100000}
runs=${3:-5}
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
busy=()
stop_load() { for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done; rm -rf "$work"; }
trap stop_load EXIT
"$bin/bench_results" --make "$work/journal" "$attempts"
# On the disk, as a year's journal is: no writing back of it meanwhile.
sync
"$bin/bench_results" --plain "$work/journal" > /dev/null 2>&1 # both sides from a warm cache
for _ in $(seq "${LOAD:-0}"); do
    (while :; do :; done) &
    busy+=($!)
done

opened="$work/opened"
: > "$opened"
open() { "$bin/bench_results" --open "$work/journal" 2>/dev/null | tee -a "$opened" | cut -d' ' -f1; }
plain() { "$bin/bench_results" --plain "$work/journal" 2>/dev/null; }
read -r open_s plain_s < <(alternate_medians open plain)
peak_kb=$(cut -d' ' -f2 "$opened" | sort -g | tail -1)
bytes=$(head -1 "$opened" | cut -d' ' -f3)
rows=$(head -1 "$opened" | cut -d' ' -f4)
cp -r "$work/journal" "$work/live"
read -r notice_med notice_max write_med write_max < <("$bin/bench_results" --live "$work/live" 20 2>/dev/null)
awk -v o="$open_s" -v p="$plain_s" -v runs="$runs" -v kb="$peak_kb" -v bytes="$bytes" \
    -v rows="$rows" -v load="${LOAD:-0}" -v nm="$notice_med" -v nx="$notice_max" \
    -v wm="$write_med" -v wx="$write_max" 'BEGIN {
    printf "journal: %.1f MB, %d attempts in the table; %d busy loops beside; median of %d fresh processes each\n", bytes / 1048576, rows, load, runs
    printf "open to a filled attempts table: %.4f s\n", o
    printf "read and split into lines:       %.4f s\n", p
    printf "time ratio (open / read and split): %.2f  (goal <= 3)\n", o / p
    printf "peak memory of the opening: %.1f MB, %.2f of the journal'\''s size  (goal <= 1)\n", kb / 1024, kb * 1024 / bytes
    printf "appended record to its row in «Сейчас», from the watcher'\''s notice: median %.2f ms, worst %.2f ms  (goal < 50)\n", nm, nx
    printf "  (from the write itself: median %.2f ms, worst %.2f ms)\n", wm, wx
}'
