"""kelto under a real window manager (openbox): the decorations each window asks for, closes
from outside (Alt+F4, the title-bar button's request through wmctrl) refused by the windows
that have no close box, a minimised window brought back, the menu's close ending the program,
the help window's close hiding it, and an empty title shown empty.

Usage (as ctest runs it): xvfb-run -a python3 test_window_manager.py KELTO SOURCE_DIR"""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402

NO_BUTTONS = "0x3, 0x4, 0xa, 0x0, 0x0"  # functions: move; decorations: border and title
MWM_FUNC_ALL, MWM_FUNC_CLOSE = 0x1, 0x20
MWM_DECOR_ALL, MWM_DECOR_TITLE, MWM_DECOR_MENU = 0x1, 0x8, 0x10
MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 0x20, 0x40
ZERO_WIDTH_SPACE = "\u200b"


def stays(d, window, seconds=1.5):
    """The window is still mapped `seconds` after a close request, and the program runs."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if window not in [w for w, _ in d.windows()]:
            return False
        time.sleep(0.1)
    return d.kelto.poll() is None


def allows_everything(hints):
    """Qt's hints for an ordinary window: every function and every title-bar button."""
    if hints is None:
        return True  # no hints: the window manager's defaults, all of it
    flags, functions, decorations = (int(v, 16) for v in hints.split(",")[:3])
    functions_ok = not (flags & 1) or functions & (MWM_FUNC_ALL | MWM_FUNC_CLOSE)
    wanted = MWM_DECOR_TITLE | MWM_DECOR_MENU | MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE
    decorations_ok = not (flags & 2) or decorations & MWM_DECOR_ALL or (
        decorations & wanted) == wanted
    return bool(functions_ok and decorations_ok)


def refuses_closes(d, failures, name, title):
    window = d.window(title)
    failures.check(f"{name}: asks for a title without buttons",
                   d.prop(window, "_MOTIF_WM_HINTS") == NO_BUTTONS,
                   d.prop(window, "_MOTIF_WM_HINTS"))
    d.activate(window)
    d.key("alt+F4")
    failures.check(f"{name}: Alt+F4 refused", stays(d, window))
    desktop.run("wmctrl", "-i", "-c", window)
    failures.check(f"{name}: close request of the title-bar button refused", stays(d, window))
    return window


def brought_back(d, failures, name, window):
    desktop.run("xdotool", "windowminimize", window)
    try:
        desktop.wait_for(f"{name} to come back",
                         lambda: "Normal" in (desktop.run("xprop", "-id", window, "WM_STATE",
                                                          check=False))
                         and window in [w for w, _ in d.windows()], timeout=10)
        failures.check(f"{name}: minimised by the window manager, back at once", True)
    except AssertionError as error:
        failures.check(f"{name}: minimised by the window manager, back at once", False,
                       str(error))
    d.activate(window)


def main():
    desktop.watchdog(150)
    desktop.require_tools()
    exe, source = sys.argv[1], sys.argv[2]
    failures = desktop.Failures()
    d = desktop.Desktop()
    try:
        d.start_window_manager()
        folder = tempfile.mkdtemp(dir=d.home)
        desktop.write_folder(folder, source)
        desktop.write_test(folder, "proba.klt", "Проба",
                           [("Сколько будет два плюс два?", ["Три", "Четыре", "Пять", "Шесть"]),
                            ("Какого цвета снег?", ["Белого", "Красного", "Синего", "Зелёного"])],
                           "21")
        d.start_kelto(exe, folder)

        menu = d.window("Проверка знаний")
        failures.check("menu: asks for a title without buttons",
                       d.prop(menu, "_MOTIF_WM_HINTS") == NO_BUTTONS,
                       d.prop(menu, "_MOTIF_WM_HINTS"))
        brought_back(d, failures, "menu", menu)

        # The help window: every button, and its close hides it.
        d.key("Tab", "Tab", "Tab", "Return")
        help_window = d.window("Справка")
        failures.check("help: asks for every title-bar button",
                       allows_everything(d.prop(help_window, "_MOTIF_WM_HINTS")),
                       d.prop(help_window, "_MOTIF_WM_HINTS"))
        desktop.run("wmctrl", "-i", "-c", help_window)
        desktop.wait_for("the help window to hide",
                         lambda: help_window not in [w for w, _ in d.windows()])
        failures.check("help: its close hides it, the menu stays",
                       menu in [w for w, _ in d.windows()] and d.kelto.poll() is None)

        d.activate(menu)
        d.key("Tab", "Return")  # from "Справка" round to the list; Enter starts the test
        question = refuses_closes(d, failures, "question window", "Проба")
        brought_back(d, failures, "question window", question)

        d.key("1", "Return")
        dialog = refuses_closes(d, failures, "feedback dialog", "Результат")
        brought_back(d, failures, "feedback dialog", dialog)
        d.key("Return")
        desktop.wait_for("the second question",
                         lambda: "Результат" not in [t for _, t in d.windows()])
        d.activate(question)
        d.key("1", "Return")
        dialog = d.window("Результат")
        d.activate(dialog)
        d.key("Return")
        results = refuses_closes(d, failures, "results window", "Результаты проверки")
        brought_back(d, failures, "results window", results)
        failures.check("the question window is hidden under the results",
                       question not in [w for w, _ in d.windows()])

        d.key("Return")  # "Вернуться в меню" has the focus
        menu = d.window("Проверка знаний")
        d.activate(menu)
        d.key("alt+F4")
        desktop.wait_for("the program to end", lambda: d.kelto.poll() is not None, timeout=10)
        failures.check("menu: Alt+F4 ends the program", d.kelto.returncode == 0,
                       f"exit code {d.kelto.returncode}")

        # A test whose title line is empty: the question window's title shows nothing.
        empty = tempfile.mkdtemp(dir=d.home)
        desktop.write_folder(empty, source)
        desktop.write_test(empty, "empty.klt", "", [("Вопрос без названия", ["a", "b", "c", "d"])],
                           "1")
        d.start_kelto(exe, empty)
        d.activate(d.window("Проверка знаний"))
        d.key("Return")
        untitled = d.window(ZERO_WIDTH_SPACE)
        shown = d.prop(untitled, "_NET_WM_VISIBLE_NAME")
        failures.check("empty title: the window manager shows nothing, not a name of its own",
                       shown in (None, f'"{ZERO_WIDTH_SPACE}"'), shown)
    finally:
        d.close()
    failures.finish()


if __name__ == "__main__":
    main()
