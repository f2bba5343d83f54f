"""The real desktop around kelto for the tests of this folder: a window manager (openbox) on the
display that xvfb-run gave, a folder of test files, the program itself, and the X tools that a
user's desktop would use on it (xprop, xdotool, wmctrl, setxkbmap).

Every wait has a deadline, and a watchdog ends the whole test should anything hang."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

REQUIRED_TOOLS = ("openbox", "xprop", "xdotool", "wmctrl", "setxkbmap", "xwininfo")


def watchdog(seconds):
    """Ends the test with a failure after `seconds`, whatever it waits on."""

    def expired(_signum, _frame):
        print(f"FAIL: watchdog: the test took more than {seconds} s", flush=True)
        os._exit(3)

    signal.signal(signal.SIGALRM, expired)
    signal.alarm(seconds)


def require_tools(tools=REQUIRED_TOOLS):
    missing = [tool for tool in tools if shutil.which(tool) is None]
    if missing:
        # The packages come from scripts/install-deps.sh; without them the test cannot tell
        # anything, and a silent pass would lie.
        print("FAIL: missing tools: " + ", ".join(missing), flush=True)
        sys.exit(2)


def run(*command, check=True):
    result = subprocess.run(command, capture_output=True, text=True, timeout=30)
    if check and result.returncode != 0:
        raise RuntimeError(f"{command}: {result.returncode} {result.stderr.strip()}")
    return result.stdout


def wait_for(what, predicate, timeout=20.0, interval=0.05):
    """Polls `predicate` until it returns something true; fails with `what` at the deadline."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(interval)


class Failures:
    """Collects the failed checks of a table of cases, so that one run reports them all."""

    def __init__(self):
        self.messages = []

    def check(self, case, condition, detail=""):
        status = "PASS" if condition else "FAIL"
        print(f"{status}: {case}" + (f" ({detail})" if detail and not condition else ""),
              flush=True)
        if not condition:
            self.messages.append(case)

    def finish(self):
        if self.messages:
            print(f"{len(self.messages)} case(s) failed", flush=True)
            sys.exit(1)
        print("all cases passed", flush=True)


def write_test(folder, name, title, questions, key):
    """A test file as teachers write them: Windows-1251, CR LF. questions: (text, [4 answers])."""
    lines = [title]
    for text, answers in questions:
        lines += ["\\в\\", text, "\\о\\", *answers]
    lines += ["\\к\\", key]
    with open(os.path.join(folder, name), "wb") as file:
        file.write(("\r\n".join(lines) + "\r\n").encode("cp1251"))


def write_folder(folder, source_dir):
    """The help text and the fallback picture from the sample folder."""
    examples = os.path.join(source_dir, "examples")
    for name in ("kelto.ref", "default.bmp"):
        shutil.copy(os.path.join(examples, name), folder)


class Desktop:
    """openbox on the current display, and kelto in a folder of its own."""

    def __init__(self):
        self.processes = []
        self.home = tempfile.mkdtemp(prefix="kelto-desktop-")
        self.kelto = None

    def env(self, **extra):
        env = dict(os.environ)
        env.update(HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                   XDG_DATA_HOME=os.path.join(self.home, "data"),
                   XDG_CACHE_HOME=os.path.join(self.home, "cache"),
                   XDG_RUNTIME_DIR=self.home, LC_ALL="C.UTF-8", QT_QPA_PLATFORM="xcb")
        env.update(extra)
        return env

    def start_window_manager(self):
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env(),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(wm)
        # A loaded machine (a parallel build, the other tests) can take long to start it.
        wait_for("openbox to manage the screen",
                 lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in run(
                     "xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False), timeout=90)

    def start_kelto(self, exe, folder, *args, **env):
        self.kelto = subprocess.Popen([exe, *args], cwd=folder, env=self.env(**env),
                                      stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.processes.append(self.kelto)
        return self.kelto

    def windows(self):
        """kelto's mapped top-level windows, each as (id, title)."""
        if self.kelto is None or self.kelto.poll() is not None:
            return []
        out = run("xdotool", "search", "--onlyvisible", "--pid", str(self.kelto.pid),
                  check=False)
        found = []
        for line in out.split():
            found.append((line, self.title(line)))
        return found

    def window(self, title, timeout=20.0):
        """The id of kelto's mapped window with this title, waiting for it."""
        return wait_for(f"the window '{title}'",
                        lambda: next((w for w, t in self.windows() if t == title), None),
                        timeout)

    def title(self, window):
        out = run("xprop", "-id", window, "_NET_WM_NAME", check=False)
        if "=" not in out:
            return None
        value = out.split("=", 1)[1].strip()
        return value[1:-1] if value.startswith('"') else value

    def prop(self, window, name):
        out = run("xprop", "-id", window, name, check=False)
        return out.split("=", 1)[1].strip() if "=" in out else None

    def key(self, *keys):
        run("xdotool", "key", "--clearmodifiers", *keys)

    def activate(self, window):
        run("xdotool", "windowactivate", "--sync", window, check=False)
        wait_for(f"the focus on {window}",
                 lambda: run("xdotool", "getwindowfocus", check=False).strip() == window)

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(self.home, ignore_errors=True)
