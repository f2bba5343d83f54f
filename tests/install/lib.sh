# Sourced by the install tests: failing with a message, the tools they need, a scratch folder
# that goes away at the end.
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    if declare -F on_fail >/dev/null; then on_fail >&2 || true; fi
    exit 1
}

need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
    done
}

# The environment of a desktop session that none of these tests has: no desktop is detected,
# no platform theme replaces Qt's own dialogs.
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
unset QT_QPA_PLATFORMTHEME WAYLAND_DISPLAY
export LC_ALL=C.UTF-8

work=$(mktemp -d)
cleanups=()
# Undone last first: the programs end before their X server.
on_exit() {
    local i
    for ((i = ${#cleanups[@]} - 1; i >= 0; i--)); do eval "${cleanups[i]}" || true; done
    rm -rf "$work"
}
trap on_exit EXIT
