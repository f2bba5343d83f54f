"""What a blind teacher hears in kelto-results, with the Orca screen reader and the keyboard
alone: the window by its title, the rows of «Сейчас», the attempts table, and the numbers of
the analysis' charts, which Orca reads from their text beside them.

Usage (as ctest runs it):
  xvfb-run -a dbus-run-session -- /usr/bin/python3 test_results_orca.py KELTO_RESULTS MAKE_JOURNAL"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from test_orca import FLUSH_EVERY_LINE, Speech  # noqa: E402


def main():
    desktop.watchdog(240)
    desktop.require_tools(desktop.REQUIRED_TOOLS + ("orca",))
    exe, make_journal = sys.argv[1], sys.argv[2]
    d = desktop.Desktop()
    try:
        d.start_window_manager()
        desktop.run("setxkbmap", "-layout", "us")
        log = os.path.join(d.home, "orca-debug.txt")
        prefs = os.path.join(d.home, "orca-prefs")
        os.makedirs(prefs)
        with open(os.path.join(prefs, "orca-customizations.py"), "w") as file:
            file.write(FLUSH_EVERY_LINE)
        # Not --replace: that would kill every other Orca of this user, whoever started it.
        orca = subprocess.Popen(["orca", "-u", prefs, f"--debug-file={log}"], env=d.env(),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        d.processes.append(orca)
        speech = Speech(log)
        speech.expect("Screen reader on", timeout=60)

        journal = os.path.join(d.home, "journal")
        tests = os.path.join(d.home, "tests")
        desktop.run(make_journal, journal, tests)
        d.kelto = subprocess.Popen([exe, "--tests", tests, journal], cwd=d.home,
                                   env=d.env(QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                                             QT_ACCESSIBILITY="1"),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        d.processes.append(d.kelto)
        title = "Результаты тестов — " + journal
        speech.expect(f"{title} frame")
        d.activate(d.window(title))

        # «Сейчас»: the table and its first computer.
        d.key("ctrl+1")
        speech.expect("table with 4 rows 9 columns")
        # The rows as the arrows walk them: the computer of each row is read.
        d.key("Down")
        first = speech.expect_one_of(["pc01", "pc02"])
        d.key("Down" if first == "pc01" else "Up")
        speech.expect("pc02" if first == "pc01" else "pc01")
        # The analysis: the test chosen, then Tab to the charts' numbers.
        d.key("ctrl+3")
        speech.expect("Тест")
        d.key("Tab")
        speech.expect("Распределение оценок: оценка 2: ")
        speech.expect("оценка 5: ")
        d.key("Tab")
        speech.expect("Доля правильных ответов по вопросам: вопрос 1: ")
        print("PASS: Orca read the views and the charts' numbers", flush=True)
    finally:
        d.close()


if __name__ == "__main__":
    main()
