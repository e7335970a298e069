"""Closing the main window with the window manager's close control after a
turn, or ending the program with SIGTERM (logging out) or SIGHUP: the program
ends with exit code 0 and the learnt record is saved once, even though "Exit"
was never chosen."""

import os
import signal
import subprocess
import sys

from ilvea_x import Ilvea, log, main, read_bytes, wait_for

binary, fixture, picture = sys.argv[1], sys.argv[2], sys.argv[3]


def chat_then_end(end):
    ilvea = Ilvea(binary, fixture, extra_files=[picture])
    try:
        ilvea.start()
        ilvea.wait_for_greeting()
        ilvea.ask("Is the world flat", "Of course not.")
        wait_for("the input box to be emptied", lambda: ilvea.your_message() == "")

        end(ilvea)
        ilvea.wait_clean_exit()

        memory = read_bytes(os.path.join(ilvea.dir, "memory.txt"))
        fixture_memory = read_bytes(os.path.join(fixture, "memory.txt"))
        assert memory == fixture_memory + b"is the world flat ~ of course not\r\n", \
            "memory.txt: %r" % memory[-200:]
        log_txt = read_bytes(os.path.join(ilvea.dir, "log.txt"))
        assert log_txt == b"user input:=  Is the world flat   bots response:= of course not\r\n", log_txt
    finally:
        ilvea.cleanup()


def close_through_window_manager(ilvea):
    log("close the window through the window manager")
    subprocess.run(["wmctrl", "-c", ilvea.frame.name], check=True, timeout=10)


def send(signal_number):
    def end(ilvea):
        log("send", signal.Signals(signal_number).name)
        ilvea.process.send_signal(signal_number)
    return end


def test():
    for end in (close_through_window_manager, send(signal.SIGTERM), send(signal.SIGHUP)):
        chat_then_end(end)


main(test)
