#!/usr/bin/env bash
# Runs one fuzz target of the sanitizer build for a number of seconds on a copy of its corpus.
# Usage: scripts/fuzz.sh [TARGET] [SECONDS]   (TARGET: parser, journal, bmp, ico, wmf, emf; default
# parser, 60 s; a lone number is the seconds of the parser, as before).
# With FUZZ_MERGE=1 the inputs that add coverage are merged back into fuzz/corpus/TARGET.
# A crash fails the script; its input is kept in build-sanitize/fuzz-artifacts/TARGET/.
# FUZZ_UNIT_TIMEOUT (seconds, default 10) is how long one input may take before it counts as a
# finding.
set -euo pipefail
cd "$(dirname "$0")/.."
target=parser
if [[ $# -ge 1 && ! $1 =~ ^[0-9]+$ ]]; then
    target=$1
    shift
fi
seconds=${1:-60}
fuzzer=build-sanitize/bin/fuzz_$target
corpus=fuzz/corpus/$target
[[ -x $fuzzer && -d $corpus ]] || { echo "no fuzz target $target" >&2; exit 2; }

artifacts=build-sanitize/fuzz-artifacts/$target
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$corpus/." "$work/"

# The helper decodes under a 1 GiB address-space limit, where a larger allocation fails and the
# picture is refused. The sanitizers' allocator gets the same bound: such an allocation returns
# null instead of ending the run as out of memory (a header field of a WMF can ask for 4 GB).
export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1:max_allocation_size_mb=1024
export QT_QPA_PLATFORM=offscreen
unit_timeout=${FUZZ_UNIT_TIMEOUT:-10}
"$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2560 -malloc_limit_mb=2048 -timeout="$unit_timeout" \
    -artifact_prefix="$artifacts/" -print_final_stats=1 "$work" "$corpus"

if [[ ${FUZZ_MERGE:-0} == 1 ]]; then
    "$fuzzer" -merge=1 -rss_limit_mb=2560 -malloc_limit_mb=2048 -timeout="$unit_timeout" \
        "$corpus" "$work"
fi
