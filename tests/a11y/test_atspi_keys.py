"""kelto on a real accessibility bus (AT-SPI, read through pyatspi as a screen reader reads it)
and with real key events (XTest through xdotool) under several keyboard layouts: the windows are
frames named by their titles, the question text, the progress bar and the pie are named and
read-only, the dialog and the results are described, the review tells the answers apart by
more than colour; the keys 1 to 4 on the top row and on the keypad, Num Lock on or off, under
the US, Russian and French layouts, mark the options as a click does, and mark nothing while the
dialog is up or during a review.

Usage (as ctest runs it):
  xvfb-run -a dbus-run-session -- /usr/bin/python3 test_atspi_keys.py KELTO SOURCE_DIR"""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402

import pyatspi  # noqa: E402

QUESTIONS = [("Сколько будет два плюс два?", ["Три", "Четыре", "Пять", "Шесть"]),
             ("Какого цвета снег?", ["Белого", "Красного", "Синего", "Зелёного"])]
KEY = "21"

# layout, Num Lock on, the keys pressed, the option they mark. Each row marks another option
# than the row before, so that every row shows its own effect.
KEY_CASES = [
    ("us", False, "1", 1),
    ("ru", False, "2", 2),
    ("ru", False, "KP_End", 1),  # the keypad with Num Lock off
    ("ru", False, "KP_Next", 3),
    ("ru", False, "KP_Left", 4),
    ("ru", False, "KP_Down", 2),
    ("ru", True, "KP_3", 3),  # the keypad with Num Lock on
    ("us", True, "KP_1", 1),
    ("ru", False, "4", 4),
    ("fr", False, "quotedbl", 3),  # the French top row gives no digits; the keys still count
    ("fr", False, "ampersand", 1),
    ("fr", False, "apostrophe", 4),
    ("fr", False, "eacute", 2),
]


def kelto_app():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "kelto":
            return app
    return None


def fresh(app):
    app.clearCache()
    return app


def press_on_dialog(d, what, done):
    """Presses Return on the feedback dialog until `done`: on a busy machine the dialog may not
    have the keyboard yet when the first press comes. It presses again only while the dialog is
    still up, so no press can reach the window that follows it."""
    d.key("Return")
    for _ in range(8):
        try:
            return desktop.wait_for(what, done, timeout=3)
        except AssertionError:
            pass
        dialog = next((w for w, t in d.windows() if t == "Результат"), None)
        if dialog:
            try:
                d.activate(dialog)
            except AssertionError:
                pass
            d.key("Return")
    return desktop.wait_for(what, done, timeout=1)


def frame(app, name):
    """The application's showing frame or dialog with this name."""
    def find():
        for window in fresh(app):
            if window is not None and window.name == name and \
                    window.getState().contains(pyatspi.STATE_SHOWING):
                return window
        return None
    return desktop.wait_for(f"the accessible window '{name}'", find)


def descendants(root, role=None, name=None):
    found = []

    def walk(node):
        for child in node:
            if child is None:
                continue
            if (role is None or child.getRole() == role) and (name is None or child.name == name):
                found.append(child)
            walk(child)
    walk(root)
    return found


def one(root, role, name):
    matches = descendants(root, role, name)
    if len(matches) != 1:
        raise AssertionError(f"{len(matches)} objects {role} '{name}'")
    return matches[0]


def options(window):
    buttons = descendants(window, pyatspi.ROLE_RADIO_BUTTON)
    return sorted(buttons, key=lambda b: b.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).y)


def checked(window):
    marked = [k + 1 for k, b in enumerate(options(window))
              if b.getState().contains(pyatspi.STATE_CHECKED)]
    return marked[0] if len(marked) == 1 else (0 if not marked else marked)


def set_num_lock(d, on):
    # Xvfb starts with Num Lock off; the test keeps count of its own presses.
    if d.num_lock != on:
        d.key("Num_Lock")
        d.num_lock = on


def check_read_only_value(failures, accessible, name):
    failures.check(f"{name}: read-only", accessible.getState().contains(pyatspi.STATE_READ_ONLY))
    value = accessible.queryValue()
    before = value.currentValue
    actions = accessible.queryAction() if "Action" in pyatspi.listInterfaces(accessible) else None
    names = [actions.getName(i) for i in range(actions.nActions)] if actions else []
    print(f"INFO: {name}: actions offered by the bridge: {names}", flush=True)
    for i, action in enumerate(names):
        actions.doAction(i)
    try:
        value.currentValue = before + 10
    except Exception:  # noqa: BLE001 - a refused write is what we want
        pass
    fresh_value = accessible.queryValue().currentValue
    failures.check(f"{name}: its value cannot be changed ({names or 'no actions'})",
                   fresh_value == before, f"{before} became {fresh_value}")


def main():
    desktop.watchdog(200)
    desktop.require_tools()
    exe, source = sys.argv[1], sys.argv[2]
    failures = desktop.Failures()
    d = desktop.Desktop()
    d.num_lock = False
    try:
        d.start_window_manager()
        desktop.run("setxkbmap", "-layout", "us")
        folder = tempfile.mkdtemp(dir=d.home)
        desktop.write_folder(folder, source)
        desktop.write_test(folder, "proba.klt", "Проба", QUESTIONS, KEY)
        d.start_kelto(exe, folder, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
        app = desktop.wait_for("kelto on the accessibility bus", kelto_app)

        menu = frame(app, "Проверка знаний")
        failures.check("menu: a frame named by its title", menu.getRole() == pyatspi.ROLE_FRAME,
                       menu.getRoleName())
        d.activate(d.window("Проверка знаний"))
        d.key("Tab", "Tab", "Tab", "Return")
        help_frame = frame(app, "Справка")
        failures.check("help: a frame named by its title",
                       help_frame.getRole() == pyatspi.ROLE_FRAME, help_frame.getRoleName())
        desktop.run("wmctrl", "-i", "-c", d.window("Справка"))

        d.activate(d.window("Проверка знаний"))
        d.key("Tab", "Return")
        question = frame(app, "Проба")
        failures.check("question window: a frame named by the test's title",
                       question.getRole() == pyatspi.ROLE_FRAME, question.getRoleName())
        failures.check("question window: its description is the header",
                       question.description == "Вопрос №1.  Правильных ответов: 0.",
                       question.description)
        memo = one(question, pyatspi.ROLE_TEXT, "Вопрос")
        failures.check("question text: named 'Вопрос', focused at the start",
                       memo.getState().contains(pyatspi.STATE_FOCUSED))
        failures.check("question text: read-only",
                       not memo.getState().contains(pyatspi.STATE_EDITABLE) or
                       memo.getState().contains(pyatspi.STATE_READ_ONLY))
        text = memo.queryText()
        shown = text.getText(0, text.characterCount)
        failures.check("question text: holds the question", shown in [q for q, _ in QUESTIONS],
                       shown)
        bar = one(question, pyatspi.ROLE_PROGRESS_BAR, "Пройдено вопросов")
        check_read_only_value(failures, bar, "progress bar")
        clock = one(question, pyatspi.ROLE_TEXT, "Затраченное время")
        clock_text = clock.queryText()
        failures.check("clock: read on demand",
                       len(clock_text.getText(0, clock_text.characterCount)) == 8)
        cont = one(question, pyatspi.ROLE_PUSH_BUTTON, "Продолжить")
        failures.check("Continue: disabled before a mark",
                       not cont.getState().contains(pyatspi.STATE_ENABLED))

        window = d.window("Проба")
        layout = "us"
        for case_layout, num_lock, keys, option in KEY_CASES:
            if case_layout != layout:
                desktop.run("setxkbmap", "-layout", case_layout)
                layout = case_layout
            set_num_lock(d, num_lock)
            d.activate(window)
            desktop.run("xdotool", "key", keys)
            case = f"{case_layout}, Num Lock {'on' if num_lock else 'off'}, {keys}: option {option}"
            try:
                desktop.wait_for(case, lambda: fresh(app) and checked(question) == option,
                                 timeout=5)
                failures.check(case + ", Continue enabled",
                               cont.getState().contains(pyatspi.STATE_ENABLED))
            except AssertionError:
                failures.check(case, False, f"marked: {checked(question)}")
        set_num_lock(d, False)
        desktop.run("setxkbmap", "-layout", "us")

        # The answer: Enter presses Continue; the dialog tells both lines.
        first_text = shown
        right = dict(zip([q for q, _ in QUESTIONS], KEY))[first_text]
        d.key(str(right))
        d.key("Return")
        dialog = frame(app, "Результат")
        failures.check("feedback: a dialog", dialog.getRole() == pyatspi.ROLE_DIALOG,
                       dialog.getRoleName())
        failures.check("feedback: both lines of a right answer in its description",
                       dialog.description == "Ответ правильный. Поздравляю!", dialog.description)
        # A digit while the dialog is up marks nothing behind it.
        desktop.run("xdotool", "key", "3")
        press_on_dialog(d, "the second question",
                        lambda: fresh(app) and question.description.startswith("Вопрос №2."))
        failures.check("question 2: nothing marked by the key pressed in the dialog",
                       checked(question) == 0, str(checked(question)))
        failures.check("question 2: Continue disabled",
                       not cont.getState().contains(pyatspi.STATE_ENABLED))
        failures.check("question 2: the focus on the question text",
                       memo.getState().contains(pyatspi.STATE_FOCUSED))
        second_text = memo.queryText().getText(0, memo.queryText().characterCount)
        right2 = int(dict(zip([q for q, _ in QUESTIONS], KEY))[second_text])
        wrong2 = right2 % 4 + 1
        d.activate(window)
        d.key(str(wrong2), "Return")
        dialog = frame(app, "Результат")
        failures.check("feedback: both lines of a wrong answer in its description",
                       dialog.description == f"Неправильно! Правильный ответ: {right2}",
                       dialog.description)
        press_on_dialog(d, "the results", lambda: any(
            w is not None and w.name == "Результаты проверки" and
            w.getState().contains(pyatspi.STATE_SHOWING) for w in fresh(app)))

        results = frame(app, "Результаты проверки")
        failures.check("results: a frame named by its title",
                       results.getRole() == pyatspi.ROLE_FRAME, results.getRoleName())
        failures.check("results: the lines and the grade in its description",
                       results.description.startswith(
                           "Правильных ответов: 50%. Неправильных ответов: 50%. "
                           "Затраченное время: ") and
                       results.description.endswith("Ваша оценка: 3"), results.description)
        pie = one(results, pyatspi.ROLE_PROGRESS_BAR, "Правильных ответов")
        check_read_only_value(failures, pie, "pie")

        # Enter on the focused review button of position 2 (answered wrong).
        d.activate(d.window("Результаты проверки"))
        d.key("Tab", "Tab", "Return")
        desktop.wait_for("the review", lambda: fresh(app) and question.description == "Вопрос №2.")
        marks = [b.description for b in options(question)]
        expected = [""] * 4
        expected[wrong2 - 1] = "ваш ответ"
        expected[right2 - 1] = "правильный ответ"
        failures.check("review: the chosen and the right option described", marks == expected,
                       str(marks))
        d.activate(d.window("Проба"))
        desktop.run("xdotool", "key", "1")
        desktop.run("xdotool", "key", "Return")  # back to the results: the key did nothing
        frame(app, "Результаты проверки")
        failures.check("review: a key marks nothing", checked(question) == 0,
                       str(checked(question)))
    finally:
        d.close()
    failures.finish()


if __name__ == "__main__":
    main()
