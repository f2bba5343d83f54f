# Shared by the measurement scripts (sourced, after set -euo pipefail): a scratch folder that
# is removed on exit, and the median of numbers given one a line.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
