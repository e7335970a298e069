"""Told to use Wayland where no Wayland platform can open (no Qt Wayland
plugin, or no compositor), in a session whose X server works: the window
opens through X11 with one line saying why, instead of the toolkit's abort."""

import os
import shutil
import subprocess
import sys
import tempfile

from ilvea_x import log, main, wait_for

binary, sample = sys.argv[1], sys.argv[2]


def window_of(pid):
    listing = subprocess.run(["wmctrl", "-lp"], capture_output=True, text=True, timeout=10).stdout
    for line in listing.splitlines():
        fields = line.split(None, 4)
        if len(fields) == 5 and fields[2] == str(pid) and fields[4].startswith("Ilvea (V"):
            return fields[0]
    return None


def opens_through_x(variables):
    folder = tempfile.mkdtemp(prefix="ilvea-e2e-")
    for name in os.listdir(sample):
        shutil.copy(os.path.join(sample, name), folder)
    env = dict(os.environ, **variables)
    process = subprocess.Popen([binary], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        def shown():
            assert process.poll() is None, "ended with code %s: %s" % (
                process.returncode, process.stderr.read())
            return window_of(process.pid)
        window = wait_for("the main window", shown, timeout=30)
        log("%s: window %s" % (variables, window))
        subprocess.run(["wmctrl", "-i", "-c", window], check=True, timeout=10)
        code = process.wait(timeout=20)
        notice = process.stderr.readline()
        log("  notice: %r" % notice)
        assert code == 0, "exit code %d" % code
        assert notice.startswith("ilvea: ") and notice.rstrip().endswith(
            'using "xcb" instead'), "notice: %r" % notice
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        shutil.rmtree(folder, ignore_errors=True)


def test():
    opens_through_x({"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "ilvea-no-compositor"})
    opens_through_x({"QT_QPA_PLATFORM": "wayland;xcb", "WAYLAND_DISPLAY": "ilvea-no-compositor"})


main(test)
