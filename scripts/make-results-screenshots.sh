#!/usr/bin/env bash
# Takes the screenshots of kelto-results for README (docs/results-*.png): the class journal of
# the tests (tests/results/ClassJournal.h) written as of now, the program on it under Xvfb with
# a window manager, one picture per view. Needs a build (scripts/test.sh) and the packages of
# scripts/install-deps.sh. Usage: scripts/make-results-screenshots.sh [BIN_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(cd "${1:-build/bin}" && pwd)
docs=$PWD/docs
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/make_class_journal" "$work/journal" "$work/tests"
cat > "$work/shoot.sh" <<'INNER'
set -euo pipefail
bin=$1 work=$2 docs=$3
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb
mkdir -p "$HOME"
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
sleep 1
"$bin/kelto-results" --tests "$work/tests" "$work/journal" 2>/dev/null &
app=$!
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name "Результаты тестов" 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.1
done
xdotool windowactivate --sync "$window"
xdotool windowsize --sync "$window" 1000 620
sleep 1
shot() { sleep 1; import -window "$window" "$docs/results-$1.png"; }
shot now
xdotool key ctrl+2 Down Down
shot attempts
xdotool key ctrl+3 Down
shot analysis
xdotool key ctrl+4 Down Down Down Down Down Down
shot learner
kill "$app" "$wm"
INNER
xvfb-run -a -s "-screen 0 1100x700x24 -noreset" bash "$work/shoot.sh" "$bin" "$work" "$docs"
ls -l "$docs"/results-*.png
