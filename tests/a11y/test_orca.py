"""What a blind learner hears: a whole test taken by keyboard alone under openbox, with the
Orca screen reader. Orca's debug file records every phrase it speaks ("SPEECH OUTPUT: '...'");
the test waits on those lines, in order: each question's header and text as it comes up, each
option as the learner reaches it, both lines of every verdict, and the results.

Usage (as ctest runs it):
  xvfb-run -a dbus-run-session -- /usr/bin/python3 test_orca.py KELTO SOURCE_DIR [TRANSCRIPT]"""

import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402

TITLE = "Слушаем тест"
QUESTIONS = [("Сколько будет два плюс два?", ["Три", "Четыре", "Пять", "Шесть"]),
             ("Какого цвета снег?", ["Белого", "Красного", "Синего", "Зелёного"]),
             ("Какая планета ближе всех к Солнцу?", ["Венера", "Марс", "Меркурий", "Земля"])]
KEY = "213"
# SPEECH OUTPUT: 'text'{'established': False}, maybe with a blank or a voice= before the voice.
# What a tick would make Orca say: the new time, or that the selection of the old one went.
CLOCK = re.compile(r"^\d\d:\d\d:\d\d\b|unselected")
# How long the test stays on the clock: ticks come once a second.
CLOCK_TICKS_WATCHED = 3.5
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*)' ?(?:voice=\S+)?(?:\{[^{}]*\})?\s*$")

# Orca writes its debug file through a buffer; the test reads it while Orca runs, so each line
# is flushed (Orca loads this file from its preferences folder at start).
FLUSH_EVERY_LINE = """
import orca.debug as _debug
_println = _debug.println
def _flushed(*args, **kwargs):
    _println(*args, **kwargs)
    if _debug.debugFile:
        _debug.debugFile.flush()
_debug.println = _flushed
"""


class Speech:
    """Orca's phrases so far, read from its debug file, and a place in them: a phrase and a
    position inside it, since one phrase may carry several expected parts."""

    def __init__(self, path):
        self.path = path
        self.heard = []
        self.phrase = 0
        self.position = 0
        self.offset = 0

    def read(self):
        try:
            with open(self.path, "rb") as file:
                file.seek(self.offset)
                chunk = file.read()
        except FileNotFoundError:
            return
        end = chunk.rfind(b"\n") + 1
        self.offset += end
        for line in chunk[:end].decode("utf-8", "replace").splitlines():
            match = SPEECH.search(line)
            if match:
                self.heard.append(match.group(1))

    def _find(self, phrases):
        self.read()
        for i in range(self.phrase, len(self.heard)):
            start = self.position if i == self.phrase else 0
            for phrase in phrases:
                at = self.heard[i].find(phrase, start)
                if at >= 0:
                    self.phrase, self.position = i, at + len(phrase)
                    return phrase
        return None

    def expect_one_of(self, phrases, timeout=20.0):
        """Waits for one of `phrases` after the last part expected; returns the one heard."""
        try:
            return desktop.wait_for(f"Orca to say one of {phrases}",
                                    lambda: self._find(phrases), timeout)
        except AssertionError:
            print("FAIL: Orca did not say, in order: " + " or ".join(phrases), flush=True)
            print("Heard since the last expected part:", self.heard[self.phrase:], flush=True)
            raise

    def expect(self, phrase, timeout=20.0):
        return self.expect_one_of([phrase], timeout)


def main():
    desktop.watchdog(240)
    desktop.require_tools(desktop.REQUIRED_TOOLS + ("orca",))
    exe, source = sys.argv[1], sys.argv[2]
    transcript = sys.argv[3] if len(sys.argv) > 3 else None
    d = desktop.Desktop()
    speech = None
    try:
        d.start_window_manager()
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

        folder = tempfile.mkdtemp(dir=d.home)
        desktop.write_folder(folder, source)
        desktop.write_test(folder, "slushaem.klt", TITLE, QUESTIONS, KEY)
        d.start_kelto(exe, folder, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
        speech.expect("Проверка знаний frame")
        speech.expect("Выбери тему:")
        d.activate(d.window("Проверка знаний"))

        keys = {text: int(k) for (text, _), k in zip(QUESTIONS, KEY)}
        answers = {text: options for text, options in QUESTIONS}
        d.key("Return")
        right = 0
        for position in range(1, len(QUESTIONS) + 1):
            speech.expect(f"{TITLE} frame")
            blanks = "  " if position == 1 else " "
            speech.expect(f"Вопрос №{position}.{blanks}Правильных ответов: {right}.")
            speech.expect("Вопрос read only text")
            text = speech.expect_one_of(list(keys))
            options = answers[text]
            d.key("Tab")
            speech.expect("1.")
            speech.expect(options[0])
            if position == 2:
                # The clock is read when the learner goes to it, and not again at its ticks.
                d.key("Tab")
                speech.expect("Затраченное время")
                clock_at = speech.phrase + 1
                time.sleep(CLOCK_TICKS_WATCHED)
                d.key("shift+Tab")
                speech.expect("1.")
                ticks = [p for p in speech.heard[clock_at:speech.phrase] if CLOCK.search(p)]
                if ticks:
                    print(f"FAIL: the clock's ticks were spoken: {ticks}", flush=True)
                    sys.exit(1)
            # Right at odd positions, wrong at even ones: both verdicts are heard.
            choice = keys[text] if position % 2 else keys[text] % 4 + 1
            d.key(str(choice))
            speech.expect(f"{choice}.")
            speech.expect(options[choice - 1])
            speech.expect("selected radio button")
            d.key("Return")
            # Both lines in one phrase with the dialog, once.
            if choice == keys[text]:
                right += 1
                speech.expect("Результат dialog Ответ правильный. Поздравляю!")
            else:
                speech.expect(f"Результат dialog Неправильно! Правильный ответ: {keys[text]}")
            speech.expect("Ok push button")
            d.key("Return")

        speech.expect("Результаты проверки frame")
        speech.expect("Правильных ответов: 66%. Неправильных ответов: 33%. Затраченное время: ")
        speech.expect("Вернуться в меню push button")

        # The review of position 2 (answered wrong): the options say which was chosen and which
        # was right, as the learner walks them.
        d.key("Tab", "Tab", "Return")
        speech.expect(f"{TITLE} frame")
        speech.expect("Вопрос №2.")
        speech.expect("Вопрос read only text")
        text = speech.expect_one_of(list(keys))
        chosen, key = keys[text] % 4 + 1, keys[text]
        d.key("Tab")
        for k in range(1, 5):
            if k > 1:
                d.key("Down")
            speech.expect(f"{k}.")
            speech.expect(answers[text][k - 1])
            if k == chosen:
                speech.expect("ваш ответ")
            if k == key:
                speech.expect("правильный ответ")
        print("PASS: Orca read the whole test in order", flush=True)
    finally:
        if speech is not None and transcript:
            speech.read()
            with open(transcript, "w", encoding="utf-8") as file:
                file.write("\n".join(speech.heard) + "\n")
        d.close()


if __name__ == "__main__":
    main()
