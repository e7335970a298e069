"""One conversation turn in the real window: type 'Who are you', press Return,
choose System > Exit. The reply is shown, logged and learnt, and the program
ends with exit code 0."""

import os
import sys

from ilvea_x import Ilvea, FAREWELL, log, main, read_bytes, wait_for

binary, fixture, picture = sys.argv[1], sys.argv[2], sys.argv[3]


def test():
    ilvea = Ilvea(binary, fixture, extra_files=[picture])
    try:
        ilvea.start()
        ilvea.wait_for_greeting()
        assert not ilvea.is_checked("Random Messages"), "Random Messages checked at start"
        assert ilvea.is_checked("Speech"), "Speech not checked at start"

        ilvea.ask("Who are you", "I am ilvea.")
        wait_for("the input box to be emptied", lambda: ilvea.your_message() == "")
        log("reply shown:", ilvea.messages())

        ilvea.choose("Exit")
        ilvea.wait_clean_exit()

        log_txt = read_bytes(os.path.join(ilvea.dir, "log.txt"))
        assert log_txt == b"user input:=  Who are you   bots response:= i am ilvea\r\n", \
            "log.txt: %r" % log_txt
        memory = read_bytes(os.path.join(ilvea.dir, "memory.txt"))
        fixture_memory = read_bytes(os.path.join(fixture, "memory.txt"))
        assert memory == fixture_memory + b"who are you ~ i am ilvea\r\n", "memory.txt: %r" % memory[-200:]
        leftovers = sorted(os.listdir(ilvea.dir))
        assert leftovers == ["help.txt", "ilvea0.jpg", "log.txt", "memory.txt"], leftovers
    finally:
        ilvea.cleanup()


main(test)
