"""A second start on a data folder in use. With a window there (plain or
--desktop), the running window comes out of the minimised state, to the top
and becomes the active one, judged by the window manager's own state, and the
second start ends at once with code 0, silently, touching no file. When no
window answers (a console session holds the folder, or the window hangs), the
second start shows the "in use" message naming the folder and ends with 1."""

import hashlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import pyatspi

from ilvea_x import Ilvea, find, log, main, wait_for, walk

binary, sample = sys.argv[1], sys.argv[2]


def xprop(window, *properties):
    return subprocess.run(["xprop", "-id", window, *properties], capture_output=True,
                          text=True, timeout=10).stdout


def root_property(name):
    return subprocess.run(["xprop", "-root", name], capture_output=True, text=True,
                          timeout=10).stdout


def window_ids(value):
    """The window ids of an xprop line, as integers."""
    return [int(word.rstrip(","), 16) for word in value.split() if word.startswith("0x")]


def main_window_of(pid):
    """The X window id of the main window ("Ilvea (V...") of process `pid`."""
    def look():
        listing = subprocess.run(["wmctrl", "-lp"], capture_output=True, text=True,
                                 timeout=10).stdout
        for line in listing.splitlines():
            fields = line.split(None, 4)
            if len(fields) == 5 and fields[2] == str(pid) and fields[4].startswith("Ilvea (V"):
                return fields[0]
        return None
    return wait_for("the main window in the window manager's list", look)


def minimised(window):
    state = xprop(window, "_NET_WM_STATE", "WM_STATE")
    return "_NET_WM_STATE_HIDDEN" in state and "Iconic" in state


def in_front(window):
    """Not minimised, the active window, and the topmost client."""
    state = xprop(window, "_NET_WM_STATE", "WM_STATE")
    if "_NET_WM_STATE_HIDDEN" in state or "Normal" not in state:
        return False
    active = window_ids(root_property("_NET_ACTIVE_WINDOW"))
    stacking = window_ids(root_property("_NET_CLIENT_LIST_STACKING"))
    return active == [int(window, 16)] and stacking and stacking[-1] == int(window, 16)


def dismiss_notices(ilvea):
    """Confirms the start-up notice a machine without sound shows, as a user
    would before turning to another program."""
    deadline = time.monotonic() + 3
    while time.monotonic() < deadline:
        alerts = [ilvea.app.getChildAtIndex(i) for i in range(ilvea.app.childCount)]
        alerts = [a for a in alerts if a is not None and
                  a.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG) and
                  a.getState().contains(pyatspi.STATE_SHOWING)]
        for alert in alerts:
            ilvea._confirm(alert)
        time.sleep(0.2)


def minimise_behind_another_window(window):
    """Minimises `window` and gives the keyboard to another program, clicked and
    typed into the way a user would."""
    subprocess.run(["xdotool", "windowminimize", "--sync", window], check=True, timeout=10)
    wait_for("the main window to be minimised", lambda: minimised(window))
    other = subprocess.Popen(["xmessage", "-geometry", "900x700+0+0", "another program"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    xid = wait_for("the other program's window", lambda: subprocess.run(
        ["xdotool", "search", "--sync", "--pid", str(other.pid), "--name", "xmessage"],
        capture_output=True, text=True, timeout=10).stdout.split())[0]
    subprocess.run(["xdotool", "mousemove", "450", "350", "click", "1"], check=True, timeout=10)
    subprocess.run(["xdotool", "type", "abc"], check=True, timeout=10)
    wait_for("the other program to be active",
             lambda: window_ids(root_property("_NET_ACTIVE_WINDOW")) == [int(xid)])
    return other


def socket_of(folder):
    """Where the Ilvea holding `folder` listens for show requests."""
    digest = hashlib.sha256(os.path.realpath(folder).encode()).hexdigest()[:24]
    return os.path.join(os.environ["XDG_RUNTIME_DIR"], "ilvea-%s.socket" % digest)


def snapshot(folder):
    return {name: os.stat(os.path.join(folder, name)).st_mtime_ns for name in os.listdir(folder)}


def second_start(program, args, cwd, env=None):
    started = time.monotonic()
    result = subprocess.run([program, *args], cwd=cwd, env=env, capture_output=True, text=True,
                            timeout=30)
    return result, time.monotonic() - started


def window_there_comes_to_front(program, args, env, folder):
    """The first Ilvea runs with `args`; a second with the same `args` brings it back."""
    ilvea = Ilvea(program, sample)
    other = None
    try:
        ilvea.start(args=args, env=env)
        ilvea.wait_for_greeting()
        dismiss_notices(ilvea)
        window = main_window_of(ilvea.process.pid)
        other = minimise_behind_another_window(window)
        folder = folder or ilvea.dir
        before = snapshot(folder)

        result, seconds = second_start(program, args, cwd=folder if not args else "/", env=env)
        log("second start %s: exit %d after %.2f s" % (args, result.returncode, seconds))
        assert result.returncode == 0, "exit code %d; stderr: %r" % (
            result.returncode, result.stderr)
        assert result.stdout == "" and result.stderr == "", \
            "not silent: %r %r" % (result.stdout, result.stderr)
        assert seconds < 2, "took %.2f s" % seconds
        wait_for("the first window unminimised, active and on top", lambda: in_front(window))
        assert snapshot(folder) == before, "the second start touched files"
        assert ilvea.process.poll() is None, "the first Ilvea ended"
        assert os.path.exists(socket_of(folder)), "no socket at " + socket_of(folder)
        ilvea.choose("Exit")
        ilvea.wait_clean_exit()
        assert not os.path.exists(socket_of(folder)), "the socket stayed after Exit"
    finally:
        if other:
            other.kill()
            other.wait()
        ilvea.cleanup()


def desktop_starts():
    """Both started as the desktop menu does, from an installed layout."""
    root = tempfile.mkdtemp(prefix="ilvea-e2e-desktop-")
    try:
        os.makedirs(os.path.join(root, "prefix", "bin"))
        program = os.path.join(root, "prefix", "bin", "ilvea")
        shutil.copy(binary, program)
        shutil.copytree(sample, os.path.join(root, "prefix", "share", "ilvea"))
        env = dict(os.environ, XDG_DATA_HOME=os.path.join(root, "data"), HOME=root)
        window_there_comes_to_front(program, ["--desktop"], env,
                                    os.path.join(root, "data", "ilvea"))
    finally:
        shutil.rmtree(root, ignore_errors=True)


def in_use_message(pid):
    """The text of the message box shown by process `pid`, once it is there."""
    def look():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is None or app.get_process_id() != pid:
                    continue
            except Exception:
                continue
            for node in walk(app):
                if node.getRole() == pyatspi.ROLE_LABEL and "already using" in (node.name or ""):
                    # The word joiners that keep the path from breaking inside a name.
                    return app, node.name.replace("\u2060", "")
        return None
    return wait_for("the 'in use' message box", look, timeout=20)


def refused(folder, holder_name, expect_wait):
    """A second window start on `folder` shows the message and ends with 1."""
    started = time.monotonic()
    second = subprocess.Popen([binary], cwd=folder, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)
    try:
        app, text = in_use_message(second.pid)
        seconds = time.monotonic() - started
        log("%s: message after %.2f s: %r" % (holder_name, seconds, text))
        assert folder in text, "the message does not name the folder: %r" % text
        if expect_wait:
            assert seconds >= 2, "the message came before the 2 s wait: %.2f s" % seconds
        ok = wait_for("the OK button", lambda: find(app, "OK", pyatspi.ROLE_PUSH_BUTTON))
        pyatspi.setTimeout(2000, 2000)
        try:
            ok.queryAction().doAction(0)
        except Exception as error:
            log("  (OK reply: %s)" % error)
        code = second.wait(timeout=20)
        assert code == 1, "exit code %d" % code
    finally:
        if second.poll() is None:
            second.kill()
            second.wait()


def console_holds_the_folder():
    folder = tempfile.mkdtemp(prefix="ilvea-e2e-")
    for name in os.listdir(sample):
        shutil.copy(os.path.join(sample, name), folder)
    console = subprocess.Popen([binary, "--console", "--mute"], cwd=folder, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        console.stdout.readline()  # the greeting: the folder is held from now on
        before = snapshot(folder)
        refused(folder, "console session", expect_wait=False)
        assert snapshot(folder) == before, "the second start touched files"
        console.stdin.close()
        assert console.wait(timeout=20) == 0
    finally:
        if console.poll() is None:
            console.kill()
            console.wait()
        shutil.rmtree(folder, ignore_errors=True)


def hanging_window_holds_the_folder():
    ilvea = Ilvea(binary, sample)
    try:
        ilvea.start()
        ilvea.wait_for_greeting()
        dismiss_notices(ilvea)
        ilvea.process.send_signal(signal.SIGSTOP)
        try:
            refused(ilvea.dir, "hanging window", expect_wait=True)
        finally:
            ilvea.process.send_signal(signal.SIGCONT)
        ilvea.choose("Exit")
        ilvea.wait_clean_exit()
    finally:
        ilvea.cleanup()


def crashed_window_is_replaced():
    """kill -9 leaves the socket behind; the next Ilvea on the folder takes its
    place, and a second start then brings that one to the front."""
    first = Ilvea(binary, sample)
    try:
        first.start()
        first.wait_for_greeting()
        first.process.kill()
        first.process.wait()
        assert os.path.exists(socket_of(first.dir)), "kill -9 left no socket to replace"
        first.process = subprocess.Popen([binary], cwd=first.dir, env=dict(
            os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = main_window_of(first.process.pid)
        subprocess.run(["xdotool", "windowminimize", "--sync", window], check=True, timeout=10)
        wait_for("the new window to be minimised", lambda: minimised(window))
        result, seconds = second_start(binary, [], cwd=first.dir)
        log("after a crash: second start exit %d after %.2f s" % (result.returncode, seconds))
        assert result.returncode == 0, "exit code %d: %r" % (result.returncode, result.stderr)
        wait_for("the new window unminimised", lambda: not minimised(window))
    finally:
        first.cleanup()


def test():
    window_there_comes_to_front(binary, [], None, None)
    desktop_starts()
    console_holds_the_folder()
    hanging_window_holds_the_folder()
    crashed_window_is_replaced()


main(test)
