"""kelto-results on a real accessibility bus, read through pyatspi as a screen reader reads it,
and driven by real key events: the tables of «Сейчас» and «Попытки» with their rows, a filter
typed into the name search, an attempt's answers shown below the table, a record appended to a
machine's file reaching «Сейчас» within 2 s, and the charts' numbers in their descriptions.

Usage (as ctest runs it):
  xvfb-run -a dbus-run-session -- /usr/bin/python3 test_results_atspi.py KELTO_RESULTS MAKE_JOURNAL"""

import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402

import pyatspi  # noqa: E402


def results_app():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "kelto-results":
            return app
    return None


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


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def table(app, name):
    """The showing table with this accessible name."""
    def find():
        app.clearCache()
        tables = [t for t in descendants(app, pyatspi.ROLE_TABLE, name) if showing(t)]
        return tables[0] if tables else None
    return desktop.wait_for(f"the table '{name}'", find)


def rows(t):
    return t.queryTable().nRows


def cell(t, row, column):
    return t.queryTable().getAccessibleAt(row, column).name


def column_texts(t, column):
    return [cell(t, r, column) for r in range(rows(t))]


def main():
    desktop.watchdog(240)
    desktop.require_tools()
    exe, make_journal = sys.argv[1], sys.argv[2]
    failures = desktop.Failures()
    d = desktop.Desktop()
    try:
        d.start_window_manager()
        desktop.run("setxkbmap", "-layout", "us")
        journal = os.path.join(d.home, "journal")
        tests = os.path.join(d.home, "tests")
        desktop.run(make_journal, journal, tests)
        before = sorted(os.listdir(journal))
        d.kelto = subprocess.Popen([exe, "--tests", tests, journal], cwd=d.home,
                                   env=d.env(QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                                             QT_ACCESSIBILITY="1"),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        d.processes.append(d.kelto)
        app = desktop.wait_for("kelto-results on the accessibility bus", results_app)
        title = "Результаты тестов — " + journal
        window = d.window(title)
        d.activate(window)
        frames = [f for f in app if f is not None and f.name == title]
        failures.check("the main window: a frame named by its title and folder", len(frames) == 1)

        now = table(app, "Сейчас")
        failures.check("«Сейчас»: a row per computer of the last two hours",
                       column_texts(now, 0) == ["pc01", "pc02", "pc03", "pc07"],
                       str(column_texts(now, 0)))
        failures.check("«Сейчас»: the abandoned attempt says so", cell(now, 2, 8) == "прервано",
                       cell(now, 2, 8))
        status = [s for s in descendants(app, pyatspi.ROLE_LABEL, "Состояние")]
        failures.check("the status line names what was skipped",
                       bool(status) and "записей новой версии: 1" in status[0].description,
                       status[0].description if status else "no status line")

        # The attempts, by keyboard: Ctrl+2 gives the table the focus.
        d.key("ctrl+2")
        attempts = table(app, "Попытки")
        failures.check("«Попытки»: every attempt a row", rows(attempts) == 58, str(rows(attempts)))
        failures.check("«Попытки»: the table has the keyboard",
                       desktop.wait_for("the table's focus", lambda: attempts.getState().contains(
                           pyatspi.STATE_FOCUSED), timeout=5))

        # The name search: Tab from the filters' end is the table, so Shift+Tab reaches it.
        d.key("shift+Tab")
        search = [s for s in descendants(app, pyatspi.ROLE_TEXT, "Поиск по имени")
                  if showing(s)][0]
        desktop.wait_for("the search's focus",
                         lambda: search.getState().contains(pyatspi.STATE_FOCUSED), timeout=5)
        desktop.run("xdotool", "type", "--delay", "30", "gost")
        desktop.wait_for("the filter", lambda: rows(attempts) == 1, timeout=5)
        failures.check("a filter: the name search leaves the guest's attempt",
                       cell(attempts, 0, 1) == "gost", cell(attempts, 0, 1))
        d.key("ctrl+a", "BackSpace")
        desktop.wait_for("the filter cleared", lambda: rows(attempts) == 58, timeout=5)

        # An attempt's detail: the table's first row, then its answers below.
        d.key("ctrl+2")
        desktop.wait_for("the table's focus",
                         lambda: attempts.getState().contains(pyatspi.STATE_FOCUSED), timeout=5)
        d.key("Home")
        d.key("Down")
        detail = table(app, "Ответы попытки")
        desktop.wait_for("the attempt's answers", lambda: rows(detail) > 0, timeout=5)
        learner = cell(attempts, 1, 1)
        failures.check("the detail: a row per question asked", rows(detail) == 5,
                       f"{rows(detail)} rows for {learner}")
        texts = column_texts(detail, 2)
        failures.check("the detail: the question texts from the teacher's tests",
                       "Самая длинная река России?" in texts, str(texts))
        failures.check("the detail: described by the attempt it shows",
                       learner in detail.description, detail.description)

        # Live: a new machine starts a test.
        line = {"v": 1, "type": "start", "attempt": "f" * 32,
                "time": time.strftime("%Y-%m-%dT%H:%M:%S+00:00", time.gmtime()),
                "host": "pc10", "user": "ucenik10", "learner": "Новиков Юрий", "class": "7Б",
                "file": "drobi.klt", "title": "Дроби", "sha256": "a" * 64, "count": 4,
                "order": [1, 2, 3, 4], "key": "1233"}
        d.key("ctrl+1")
        now = table(app, "Сейчас")
        with open(os.path.join(journal, "pc10-ucenik10.jsonl"), "a", encoding="utf-8") as f:
            f.write(json.dumps(line, ensure_ascii=False, separators=(",", ":")) + "\n")
        appended = time.monotonic()
        try:
            desktop.wait_for("the new row", lambda: rows(table(app, "Сейчас")) == 5, timeout=2,
                             interval=0.02)
            seconds = time.monotonic() - appended
            failures.check("live: a record appended shows in «Сейчас» within 2 s", True)
            print(f"INFO: the record showed after {seconds:.2f} s", flush=True)
        except AssertionError:
            failures.check("live: a record appended shows in «Сейчас» within 2 s", False)
        now = table(app, "Сейчас")
        failures.check("live: the new row names the learner",
                       "Новиков Юрий" in column_texts(now, 2), str(column_texts(now, 2)))

        # The charts: their numbers in text.
        d.key("ctrl+3")
        app.clearCache()
        charts = desktop.wait_for("the grade chart", lambda: [
            c for c in descendants(app, None, "Распределение оценок") if showing(c)])
        failures.check("the grade chart: its numbers in its description",
                       charts[0].description.startswith("оценка 2: "), charts[0].description)
        numbers = [c for c in descendants(app, pyatspi.ROLE_LABEL)
                   if showing(c) and c.name.startswith("Распределение оценок: ")]
        failures.check("the grade chart: its numbers as text beside it", bool(numbers) and
                       numbers[0].name == "Распределение оценок: " + charts[0].description,
                       numbers[0].name if numbers else "no label")

        failures.check("the journal folder is left as it was, but for the test's own record",
                       sorted(os.listdir(journal)) == sorted(before + ["pc10-ucenik10.jsonl"]))
    finally:
        d.close()
    failures.finish()


if __name__ == "__main__":
    main()
