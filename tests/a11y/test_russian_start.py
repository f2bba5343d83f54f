"""kelto's start on a real desktop, read through the accessibility bus (AT-SPI) as a screen
reader reads it: Qt's own texts are Russian whatever the system's language (the folder dialog of
the desktop start, the error box's texts); without the help file its error box is up before the
menu is on the screen, and the menu comes once the box is closed; and a whole session, a test
with metafile pictures through to its results, back to the menu, the help and "Выход", prints
nothing on standard error.

Usage (as ctest runs it):
  xvfb-run -a dbus-run-session -- /usr/bin/python3 test_russian_start.py KELTO SOURCE_DIR [CASE...]
  CASE  folder_dialog, missing_help or whole_session (default: all three)"""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from test_atspi_keys import descendants, fresh, frame, press_on_dialog  # noqa: E402

import pyatspi  # noqa: E402
from gi.repository import GLib  # noqa: E402

A11Y = dict(QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
MENU = "Проверка знаний"
GEOMETRY = "Геометрия: фигуры на плоскости"


def started_app(d):
    """This start's kelto on the accessibility bus: an earlier case's may still be listed."""
    def find():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "kelto" and app.get_process_id() == d.kelto.pid:
                return app
        return None
    return desktop.wait_for("kelto on the accessibility bus", find)


def press(accessible):
    """The accessible's press (or toggle) action, as a screen reader's user gives it."""
    action = accessible.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    for wanted in ("press", "toggle", "click"):
        if wanted in names:
            return action.doAction(names.index(wanted))
    return action.doAction(0)


def showing(app, role, name=None):
    """The application's showing top-level windows of this role (and name). A window that goes
    while it is looked at (the box that a press has just closed) is none of them: the bus then
    answers that it knows no such object."""
    try:
        windows = list(fresh(app))
    except GLib.Error:
        return []
    found = []
    for w in windows:
        try:
            if w is not None and w.getRole() == role and (name is None or w.name == name) and \
                    w.getState().contains(pyatspi.STATE_SHOWING):
                found.append(w)
        except GLib.Error:
            pass
    return found


def names(window, role):
    return [a.name for a in descendants(window, role)]


def ended(d, what, timeout=20):
    """The program's exit status and its standard error once it has ended."""
    desktop.wait_for(what, lambda: d.kelto.poll() is not None, timeout=timeout)
    return d.kelto.returncode, d.kelto.stderr.read().decode("utf-8", "replace")


def folder_dialog(d, failures, exe, source):
    folder = tempfile.mkdtemp(dir=d.home)
    d.start_kelto(exe, folder, "--ask-folder", **A11Y)
    app = started_app(d)
    dialog = frame(app, "Выберите папку с тестами")
    buttons = names(dialog, pyatspi.ROLE_PUSH_BUTTON)
    print(f"INFO: the folder dialog's buttons: {buttons}", flush=True)
    failures.check("folder dialog: a button 'Выбрать'", "Выбрать" in buttons, str(buttons))
    failures.check("folder dialog: a button 'Отмена'", "Отмена" in buttons, str(buttons))
    failures.check("folder dialog: no English button",
                   not {"Choose", "Cancel", "Open"} & set(buttons), str(buttons))
    labels = names(dialog, pyatspi.ROLE_LABEL)
    failures.check("folder dialog: 'Перейти к:' and 'Каталог:' for Look in and Directory",
                   "Перейти к:" in labels and "Каталог:" in labels, str(labels))
    cancel = next(b for b in descendants(dialog, pyatspi.ROLE_PUSH_BUTTON)
                  if b.name == "Отмена")
    press(cancel)
    status, errors = ended(d, "the end after Отмена")
    failures.check("folder dialog: Отмена ends the program with 0", status == 0, str(status))
    failures.check("folder dialog: nothing on standard error", errors == "", errors)


def missing_help(d, failures, exe, source):
    folder = tempfile.mkdtemp(dir=d.home)
    shutil.copy(os.path.join(source, "examples", "default.bmp"), folder)
    desktop.write_test(folder, "proba.klt", "Проба",
                       [("Сколько будет два плюс два?", ["Три", "Четыре", "Пять", "Шесть"])],
                       "2")
    d.start_kelto(exe, folder, **A11Y)
    app = started_app(d)
    box = desktop.wait_for("the error box", lambda: (showing(app, pyatspi.ROLE_ALERT) or
                                                     [None])[0])
    texts = names(box, pyatspi.ROLE_LABEL)
    failures.check("missing help: the box says the message word for word",
                   "Cannot open file kelto.ref." in texts, str(texts))
    failures.check("missing help: the learner's line below it",
                   "Нужный программе файл не найден или не открывается. Сообщите учителю."
                   in texts, str(texts))
    failures.check("missing help: the box's one button is Qt's OK",
                   names(box, pyatspi.ROLE_PUSH_BUTTON) == ["OK"],
                   str(names(box, pyatspi.ROLE_PUSH_BUTTON)))
    failures.check("missing help: no menu on the accessibility bus while the box is up",
                   not showing(app, pyatspi.ROLE_FRAME))
    # The box has the program's title, as the menu has: one window on the screen is the box.
    mapped = desktop.wait_for("the box on the screen", d.windows)
    failures.check("missing help: the box is the only window on the screen",
                   len(mapped) == 1 and not showing(app, pyatspi.ROLE_FRAME), str(mapped))
    press(descendants(box, pyatspi.ROLE_PUSH_BUTTON)[0])
    menu = desktop.wait_for("the menu after the box",
                            lambda: (showing(app, pyatspi.ROLE_FRAME, MENU) or [None])[0])
    failures.check("missing help: the menu after the box", menu is not None)
    failures.check("missing help: the box gone", not showing(app, pyatspi.ROLE_ALERT))
    desktop.wait_for("the menu on the screen", lambda: d.window(MENU))


def whole_session(d, failures, exe, source):
    folder = os.path.join(d.home, "examples")
    shutil.copytree(os.path.join(source, "examples"), folder)
    d.start_kelto(exe, folder, **A11Y)
    app = started_app(d)
    menu = frame(app, MENU)
    topics = [item.name for item in descendants(menu, pyatspi.ROLE_LIST_ITEM)]
    failures.check("session: the sample topics in the menu", GEOMETRY in topics, str(topics))
    d.activate(d.window(MENU))
    d.key("Home", *["Down"] * topics.index(GEOMETRY), "Return")
    question = frame(app, GEOMETRY)
    window = d.window(GEOMETRY)
    for position in range(1, 5):
        desktop.wait_for(f"question {position}", lambda: fresh(app) and
                         question.description.startswith(f"Вопрос №{position}."))
        d.activate(window)
        d.key("1", "Return")
        frame(app, "Результат")
        if position < 4:
            press_on_dialog(d, f"question {position + 1}", lambda: fresh(app) and
                            question.description.startswith(f"Вопрос №{position + 1}."))
    press_on_dialog(d, "the results", lambda: showing(app, pyatspi.ROLE_FRAME,
                                                      "Результаты проверки"))
    results = frame(app, "Результаты проверки")
    press(next(b for b in descendants(results, pyatspi.ROLE_PUSH_BUTTON)
               if b.name == "Вернуться в меню"))
    menu = frame(app, MENU)
    press(next(b for b in descendants(menu, pyatspi.ROLE_PUSH_BUTTON) if b.name == "Справка"))
    frame(app, "Справка")
    desktop.run("wmctrl", "-i", "-c", d.window("Справка"))
    desktop.wait_for("the help window closed", lambda: not showing(app, pyatspi.ROLE_FRAME,
                                                                   "Справка"))
    press(next(b for b in descendants(menu, pyatspi.ROLE_PUSH_BUTTON) if b.name == "Выход"))
    status, errors = ended(d, "the end after Выход")
    failures.check("session: Выход ends the program with 0", status == 0, str(status))
    failures.check("session: nothing on standard error", errors == "", errors)


def main():
    desktop.watchdog(240)
    desktop.require_tools()
    exe, source = sys.argv[1], sys.argv[2]
    failures = desktop.Failures()
    cases = [globals()[name] for name in sys.argv[3:]] or [folder_dialog, missing_help,
                                                           whole_session]
    # One window manager for every case: a second one started on the same screen right after
    # the first ended may find the first one's marks and leave windows unmapped.
    d = desktop.Desktop()
    try:
        d.start_window_manager()
        for case in cases:
            try:
                case(d, failures, exe, source)
            except Exception as error:  # noqa: BLE001 - one case's failure must not hide others
                ended = d.kelto is not None and d.kelto.poll() is not None
                print("INFO: the windows on the screen: " + " ".join(desktop.run(
                    "xdotool", "search", "--onlyvisible", "--name", ".", check=False).split()),
                    flush=True)
                failures.check(case.__name__, False, f"{type(error).__name__}: {error}" + (
                    f"; the program ended with {d.kelto.returncode}: "
                    f"{d.kelto.stderr.read().decode('utf-8', 'replace')}" if ended else ""))
            finally:
                if d.kelto is not None and d.kelto.poll() is None:
                    d.kelto.kill()
                    d.kelto.wait()
    finally:
        d.close()
    failures.finish()


if __name__ == "__main__":
    main()
