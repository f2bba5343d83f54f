#!/usr/bin/env bash
# The unpacked program started as a user and the desktop start it, under an X server of the
# test's own: `kelto FILE.klt` shows the menu of the file's folder with that test selected,
# `kelto FOLDER` that folder's menu; the desktop entry's option in an empty folder asks for the
# folder first (Cancel ends with 0, a folder typed in opens its menu and is offered the next
# time); bad input ends with 2 and a message, on standard error and in the error box, writing
# nothing.
# Every wait has a limit, and the program runs under a watchdog.
# Usage: desktop_start.sh ROOT (the unpacked package).
# A session bus of its own, as a desktop has: without one, Qt would start a bus daemon of its own
# that writes into the home folder.
if [ -z "${KELTO_TEST_BUS:-}" ]; then
    KELTO_TEST_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/xvfb.sh"
need_tools Xvfb xdotool import convert timeout
root=$(cd "${1:?usage: desktop_start.sh ROOT}" && pwd)
kelto=$root/usr/bin/kelto
[ -x "$kelto" ] || fail "no program in $root"

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/empty"
chmod 700 "$XDG_RUNTIME_DIR"
cp -r "$root/usr/share/doc/kelto/examples" "$work/tests"
settings=$XDG_CONFIG_HOME/kelto/kelto.conf
snapshot() { (cd "$1" && find . -printf '%p %s %T@\n' | sort); }
before=$(snapshot "$work/tests")

start_xvfb
cleanups+=(stop_xvfb)
# What was on the screen when a check failed: the windows, the program's messages, a screenshot.
on_fail() {
    local id
    for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
        echo "window $id '$(xdotool getwindowname "$id")' $(size_of "$id")"
    done
    echo "standard error of the program:"
    cat "$work/stderr"
    import -window root "$root/../screen-failed.png" 2>/dev/null &&
        echo "screenshot: $root/../screen-failed.png"
}

# Starts the program in the background under a watchdog; its pid in $program, stderr in
# $work/stderr.
start() {
    timeout 60 "$kelto" "$@" 2>"$work/stderr" &
    program=$!
    cleanups+=("kill $program 2>/dev/null")
}
# Waits for the program's end; its status in $status.
finish() {
    status=0
    wait "$program" || status=$?
}
# The id of the visible window whose title matches the pattern, waiting up to 30 s (a first
# start on a fresh machine builds the font cache).
window() {
    timeout 30 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1
}
size_of() {
    local WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null | grep -E '^(WIDTH|HEIGHT)=')"
    echo "${WIDTH:-0}x${HEIGHT:-0}"
}
# The program's windows share one title: the menu is the one of 573 x 221, the error box any
# other. Waits up to 30 s for a visible one of that kind ("menu" or "box") and prints its id.
titled() {
    local kind=$1 tries id
    for ((tries = 0; tries < 120; tries++)); do
        for id in $(xdotool search --onlyvisible --name '^Проверка знаний$' 2>/dev/null); do
            if [ "$(size_of "$id")" = 573x221 ]; then
                [ "$kind" = menu ] && { echo "$id"; return 0; }
            else
                [ "$kind" = box ] && { echo "$id"; return 0; }
            fi
        done
        sleep 0.25
    done
    return 1
}
# Gives the window the keyboard focus (there is no window manager to do it), waiting up to 10 s.
focus() {
    local tries
    for ((tries = 0; tries < 40; tries++)); do
        xdotool windowfocus "$1" 2>/dev/null || true
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
        sleep 0.25
    done
    fail "window $1 never took the keyboard focus"
}
# Presses a key in a window until that window is gone, for up to 5 tries of 3 s.
close_with() {
    local id=$1 key=$2 tries i
    for ((tries = 0; tries < 5; tries++)); do
        focus "$id"
        xdotool key "$key"
        for ((i = 0; i < 30; i++)); do
            xdotool search --onlyvisible --name '.' 2>/dev/null | grep -qx "$id" || return 0
            sleep 0.1
        done
    done
    fail "window $id stays after $key"
}

# The menu lists one row of 17 pixels per test from y = 34; a selected row is drawn in the
# highlight colour. Prints the rows whose right end differs from the list's empty part.
selected_rows() {
    local id=$1 count=$2 format="%[pixel:p{544,170}]" i
    for ((i = 0; i < count; i++)); do format+=" %[pixel:p{544,$((42 + 17 * i))}]"; done
    import -window "$id" "$work/menu.png" 2>/dev/null || return 0
    local pixels
    read -r -a pixels <<<"$(convert "$work/menu.png" -format "$format" info:)"
    for ((i = 0; i < count; i++)); do
        [ "${pixels[i + 1]}" = "${pixels[0]}" ] || printf '%s ' "$i"
    done
}
# Waits up to 20 s for the menu with exactly the given row selected.
expect_selected() {
    local id=$1 count=$2 row=$3 rows="" tries
    for ((tries = 0; tries < 40; tries++)); do
        rows=$(selected_rows "$id" "$count")
        [ "$rows" = "$row " ] && return 0
        sleep 0.5
    done
    cp "$work/menu.png" "$root/../menu-failed.png" 2>/dev/null || true
    fail "$4: rows selected '$rows', expected $row (screenshot menu-failed.png)"
}

# The tests in the menu's order, as the checker reads the folder.
mapfile -t order < <(cd "$work/tests" && timeout 60 "$root/usr/bin/kelto-check" </dev/null |
    sed -n 's/^{"file": "\([^"]*\)".*/\1/p')
count=${#order[@]}
[ "$count" -ge 2 ] || fail "the sample tests are too few to tell a selection: ${order[*]}"

# A test file, named from another folder, and the folder itself.
cases=("${order[count - 1]}:$((count - 1))" "${order[1]}:1" ":0")
for case in "${cases[@]}"; do
    name=${case%%:*}
    row=${case#*:}
    cd "$work/empty"
    start "$work/tests/$name"
    id=$(titled menu) || fail "kelto $name: no menu"
    expect_selected "$id" "$count" "$row" "kelto tests/$name"
    kill "$program"
    finish
done

# The desktop entry's start in an empty folder: the folder question, no menu yet; Cancel.
cd "$work/empty"
start --ask-folder
id=$(window '^Выберите папку с тестами$') || true
[ -n "$id" ] || fail "--ask-folder: no folder dialog"
[ -z "$(xdotool search --onlyvisible --name '^Проверка знаний$' 2>/dev/null)" ] ||
    fail "--ask-folder: the menu is up before a folder was chosen"
close_with "$id" Escape
finish
[ "$status" -eq 0 ] || fail "--ask-folder, Cancel: status $status"
[ ! -e "$settings" ] || fail "Cancel wrote the settings"
[ -z "$(ls -A "$work/empty")" ] || fail "Cancel wrote into the folder"

# A folder typed into the dialog: its menu, and the folder kept for the next time.
start --ask-folder
id=$(window '^Выберите папку с тестами$') || true
[ -n "$id" ] || fail "--ask-folder: no folder dialog the second time"
focus "$id"
xdotool type --delay 10 "$work/tests"
xdotool key Return
menu=$(titled menu) || fail "--ask-folder: no menu after the folder was chosen"
expect_selected "$menu" "$count" 0 "--ask-folder $work/tests"
kill "$program"
finish
grep -qx "lastFolder=$work/tests" "$settings" || fail "the chosen folder is not kept: $(cat "$settings")"

# The next time the question starts in that folder: Enter at once takes the folder shown. Qt's
# dialog keeps a last folder of its own; without it only the program's setting can lead there.
rm -f "$XDG_CONFIG_HOME/QtProject.conf"
start --ask-folder
id=$(window '^Выберите папку с тестами$') || true
[ -n "$id" ] || fail "--ask-folder: no folder dialog the third time"
close_with "$id" Return
menu=$(titled menu) || fail "--ask-folder, Enter: no menu of the folder chosen last"
expect_selected "$menu" "$count" 0 "--ask-folder, Enter at once"
kill "$program"
finish

# Typed at a terminal the program never asks, even in an empty folder: it says that the help
# text is missing, as always, and shows its empty menu.
start
box=$(titled box) || fail "kelto in an empty folder: no word of the missing help text"
close_with "$box" Return
menu=$(titled menu) || fail "kelto in an empty folder: no menu"
[ -z "$(xdotool search --name '^Выберите папку с тестами$' 2>/dev/null)" ] ||
    fail "kelto without --ask-folder asked for a folder"
kill "$program"
finish

# Bad input with a display: the message on standard error and in the error box; status 2.
rm -rf "$HOME"
mkdir -p "$HOME"
start "$work/tests/kelto.ref"
box=$(titled box) || fail "bad input: no error box"
close_with "$box" Return
finish
[ "$status" -eq 2 ] || fail "bad input: status $status"
grep -qx "kelto: $work/tests/kelto.ref: это не файл теста (\*.klt)" "$work/stderr" ||
    fail "bad input: the message is $(cat "$work/stderr")"
[ -z "$(ls -A "$HOME")" ] || fail "bad input wrote $(find "$HOME")"

# Bad input without a display: the message alone, at once.
bad=("$work/none:$work/none: нет такой папки или файла теста"
    "$work/tests/kelto.ref:$work/tests/kelto.ref: это не файл теста (*.klt)"
    "--bad:Неизвестный параметр: --bad (параметры перечисляет kelto --help)")
for case in "${bad[@]}"; do
    arg=${case%%:*}
    message=${case#*:}
    status=0
    env -u DISPLAY -u QT_QPA_PLATFORM timeout 20 "$kelto" "$arg" 2>"$work/stderr" || status=$?
    [ "$status" -eq 2 ] || fail "kelto $arg without a display: status $status"
    [ "$(cat "$work/stderr")" = "kelto: $message" ] || fail "kelto $arg: $(cat "$work/stderr")"
done
status=0
env -u DISPLAY -u QT_QPA_PLATFORM timeout 20 "$kelto" "$work/tests" "$work/empty" \
    2>"$work/stderr" || status=$?
[ "$status" -eq 2 ] && grep -q 'Слишком много аргументов' "$work/stderr" ||
    fail "two folders: status $status, $(cat "$work/stderr")"
[ -z "$(ls -A "$HOME")" ] || fail "bad input wrote $(find "$HOME")"

# Help and version need no display.
env -u DISPLAY -u QT_QPA_PLATFORM timeout 20 "$kelto" --help | grep -q '^Usage: kelto ' ||
    fail "--help"
env -u DISPLAY -u QT_QPA_PLATFORM timeout 20 "$kelto" --version | grep -q '^kelto [0-9]' ||
    fail "--version"

[ "$(snapshot "$work/tests")" = "$before" ] || fail "the folder of tests has changed"
echo "desktop start: all checks passed"
