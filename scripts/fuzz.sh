#!/usr/bin/env bash
# Runs the parser's fuzz target for the given number of seconds (default 60) on a copy of its
# corpus, in the sanitizer build. Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r fuzz/corpus/parser/. "$work/"
ASAN_OPTIONS=detect_leaks=0 build-sanitize/bin/fuzz_parser -max_total_time="$seconds" \
    -rss_limit_mb=2048 -timeout=10 "$work" fuzz/corpus/parser
