# Shared by the measurement scripts (sourced, after set -euo pipefail): a scratch folder that
# is removed on exit, and the median of numbers given one a line.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The medians of two sides' times over $runs rounds, "FIRST SECOND": each side a command that
# prints its seconds. The sides alternate, so that a busy machine slows both alike.
alternate_medians() {
    local first="" second=""
    for _ in $(seq "$runs"); do
        first+="$("$1")"$'\n'
        second+="$("$2")"$'\n'
    done
    echo "$(printf '%s' "$first" | median) $(printf '%s' "$second" | median)"
}
