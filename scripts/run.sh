#!/usr/bin/env bash
# Builds kelto and starts it on the sample tests in examples/. Without a display it runs under
# Xvfb, saves a screenshot of the menu and says where it is. Usage: scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/install-deps.sh
cmake --preset default
cmake --build --preset default -j"$(nproc)" --target kelto kelto-metafile kelto-check
cd examples
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$root/build/bin/kelto"
fi
shot="$root/build/menu.png"
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    "$1" & pid=$!
    sleep 3
    import -window root "$2"
    kill "$pid"' _ "$root/build/bin/kelto" "$shot"
echo "No display: kelto ran under Xvfb; a screenshot of its menu is in build/menu.png"
