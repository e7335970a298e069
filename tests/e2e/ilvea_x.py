"""Drives the real Ilvea program in an X session through AT-SPI and xdotool.

Run inside run_in_x.sh (Xvfb + openbox + D-Bus + AT-SPI). Widgets are found by
their accessible names: "Messages", "Your message", the menu items by caption.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi

INITIAL_MESSAGES = "Messages will appear here."
FAREWELL = "Thank you for chatting, good bye for now."


def log(*parts):
    print("[%s]" % time.strftime("%H:%M:%S"), *parts, flush=True)


def wait_for(what, condition, timeout=10.0, interval=0.1):
    """Polls condition() until it returns something true; fails the test after timeout."""
    deadline = time.monotonic() + timeout
    last_error = None
    while time.monotonic() < deadline:
        try:
            value = condition()
            if value:
                return value
        except AssertionError:
            raise
        except Exception as error:  # objects come and go while the app starts
            last_error = error
        time.sleep(interval)
    raise AssertionError("timed out after %.0f s waiting for %s%s" % (
        timeout, what, " (last error: %s)" % last_error if last_error else ""))


def walk(node, depth=0, max_depth=25):
    if node is None or depth > max_depth:
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1, max_depth)


def find(root, name=None, role=None):
    for node in walk(root):
        try:
            if (name is None or node.name == name) and (role is None or node.getRole() == role):
                return node
        except Exception:
            continue
    return None


def text_of(node):
    text = node.queryText()
    return text.getText(0, -1)


def has_state(node, state):
    return node.getState().contains(state)


class Ilvea:
    """One run of the program in a temporary copy of a data directory."""

    def __init__(self, binary, data_source, extra_files=()):
        self.binary = binary
        self.dir = tempfile.mkdtemp(prefix="ilvea-e2e-")
        for entry in os.listdir(data_source):
            src = os.path.join(data_source, entry)
            if os.path.isfile(src) and not entry.startswith("."):
                shutil.copy(src, self.dir)
        for src in extra_files:
            shutil.copy(src, self.dir)
        self.process = None
        self.alerts = []
        self.app = None
        self.frame = None
        self.stderr_path = os.path.join(tempfile.gettempdir(), os.path.basename(self.dir) + ".stderr")

    # -- life cycle ---------------------------------------------------------
    def start(self, args=(), env=None):
        env = dict(env or os.environ)
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env["QT_QPA_PLATFORM"] = "xcb"
        self.stderr = open(self.stderr_path, "wb")
        self.process = subprocess.Popen([self.binary, *args], cwd=self.dir, env=env,
                                        stdout=subprocess.DEVNULL, stderr=self.stderr)
        log("started", self.binary, "pid", self.process.pid, "in", self.dir)
        self.app = wait_for("the program on the accessibility bus", self._find_app, timeout=30)
        self.frame = wait_for("the main window", lambda: self._main_frame(), timeout=20)
        log("main window:", self.frame.name)
        return self

    def _find_app(self):
        if self.process.poll() is not None:
            raise AssertionError("the program ended early with code %s; stderr:\n%s" % (
                self.process.returncode, self.stderr_text()))
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == self.process.pid:
                    return app
            except Exception:
                continue
        return None

    # A machine without a sound device (like the test machine) makes the
    # program report once at start-up that speech is unavailable; that message
    # is confirmed. Any other message box fails the test.
    EXPECTED_ALERTS = ("Speech is not available",)

    def _main_frame(self):
        for i in range(self.app.childCount):
            window = self.app.getChildAtIndex(i)
            if window is None:
                continue
            if window.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG):
                self._confirm(window)
            elif window.name.startswith("Ilvea (V"):
                return window
        return None

    def _confirm(self, alert):
        texts = [n.name for n in walk(alert) if n.getRole() == pyatspi.ROLE_LABEL and n.name]
        message = " / ".join(texts)
        if not message:
            return  # still being built up; look again at the next poll
        if message not in self.alerts:
            self.alerts.append(message)
            log("message box: %r" % message)
        if not any(message.startswith(expected) for expected in self.EXPECTED_ALERTS):
            raise AssertionError("unexpected message box: %r" % message)
        ok = find(alert, "OK", pyatspi.ROLE_PUSH_BUTTON)
        if ok is None:
            return  # not built up completely yet; the next poll presses it
        pyatspi.setTimeout(2000, 2000)
        try:
            ok.queryAction().doAction(0)
        except Exception as error:
            log("  (OK reply: %s)" % error)

    def stderr_text(self):
        try:
            self.stderr.flush()
            with open(self.stderr_path, "rb") as f:
                return f.read().decode("utf-8", "replace")
        except Exception:
            return ""

    def wait_exit(self, timeout=20):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end within %d s" % timeout)

    def wait_clean_exit(self, timeout=20):
        """Waits for the program to end and checks that it ended well."""
        code = self.wait_exit(timeout)
        assert code == 0, "exit code %d; stderr:\n%s" % (code, self.stderr_text())

    def kill(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def cleanup(self):
        self.kill()
        shutil.rmtree(self.dir, ignore_errors=True)
        try:
            os.unlink(self.stderr_path)
        except OSError:
            pass

    # -- widgets ------------------------------------------------------------
    def widget(self, name, role=None):
        return wait_for("widget '%s'" % name, lambda: find(self.frame, name, role), timeout=10)

    def messages(self):
        return text_of(self.widget("Messages"))

    def your_message(self):
        return text_of(self.widget("Your message"))

    def menu_item(self, caption):
        return self.widget(caption, pyatspi.ROLE_MENU_ITEM) if caption != "System" else \
            self.widget(caption)

    def is_checked(self, caption):
        return has_state(self.menu_item(caption), pyatspi.STATE_CHECKED)

    def choose(self, caption):
        """Presses a menu item through its accessible action, without waiting for
        a reply (the action may end the program or open a window)."""
        item = self.menu_item(caption)
        action = item.queryAction()
        log("choose", caption)
        pyatspi.setTimeout(2000, 2000)
        try:
            action.doAction(0)
        except Exception as error:  # no reply from a process that has just ended
            log("  (action reply: %s)" % error)

    def wait_for_greeting(self):
        # The greeting clears the input box and replaces the initial message.
        wait_for("the greeting",
                 lambda: self.your_message() == "" and self.messages() != INITIAL_MESSAGES,
                 timeout=20)
        log("greeting shown: %r" % self.messages())

    def activate(self):
        # xdotool's --sync waits for a change of the active window, so on a window
        # that is active already it waits out its own timeout.
        if has_state(self.frame, pyatspi.STATE_ACTIVE):
            return
        subprocess.run(["xdotool", "search", "--sync", "--pid", str(self.process.pid),
                        "--name", r"^Ilvea \(V", "windowactivate", "--sync"],
                       check=False, timeout=20, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("the main window to be active", lambda: has_state(self.frame, pyatspi.STATE_ACTIVE))

    def focus_input(self):
        box = self.widget("Your message")
        if not has_state(box, pyatspi.STATE_FOCUSED):
            box.queryComponent().grabFocus()
        wait_for("keyboard focus in the input box", lambda: has_state(box, pyatspi.STATE_FOCUSED))

    def type_line(self, text, held=False):
        """Types text and Return into the input box as real key events. Keys
        `held` by the window (a memory being read) are not waited for."""
        self.activate()
        self.focus_input()
        log("type %r + Return" % text)
        subprocess.run(["xdotool", "type", "--delay", "40", text], check=True, timeout=30)
        if not held:
            wait_for("the typed text in the input box", lambda: self.your_message() == text)
        subprocess.run(["xdotool", "key", "Return"], check=True, timeout=10)


    def ask(self, text, reply):
        """Types a line and waits until the messages show `reply`."""
        self.type_line(text)
        wait_for("the reply", lambda: self.messages() == reply)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def run(test):
    """Runs test(), prints a clear verdict and returns the process exit code."""
    try:
        test()
    except AssertionError as failure:
        log("FAIL:", failure)
        return 1
    log("PASS")
    return 0


def main(test):
    sys.exit(run(test))
