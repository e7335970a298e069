"""Random Messages on the starter memory: after checking the menu item and one
completed turn, a motivation message replaces the reply within a few seconds."""

import os
import sys

from ilvea_x import Ilvea, log, main, read_bytes, wait_for

binary, sample = sys.argv[1], sys.argv[2]


def motivation_messages(memory_path):
    """Every message a random draw may show: the answer side of each record that
    carries the tag, first letter upper-cased, a full stop appended."""
    shown = set()
    with open(memory_path, encoding="utf-8", newline="") as f:
        for line in f.read().split("\r\n"):
            if "motivation" not in line:
                continue
            answer = line.split("~", 1)[1] if "~" in line else line
            answer = answer.strip()
            shown.add(answer[:1].upper() + answer[1:] + ".")
    return shown


def test():
    expected = motivation_messages(os.path.join(sample, "memory.txt"))
    assert len(expected) >= 20, "the starter memory has only %d motivation messages" % len(expected)
    hello_replies = {"Hello, it is lovely to see you.", "Hi there, how is your day going.",
                     "Hey, i was hoping you would come by."}

    ilvea = Ilvea(binary, sample)
    try:
        ilvea.start()
        ilvea.wait_for_greeting()
        assert not ilvea.is_checked("Random Messages")
        ilvea.choose("Random Messages")
        wait_for("Random Messages to be checked", lambda: ilvea.is_checked("Random Messages"))

        ilvea.type_line("Hello")
        reply = wait_for("the reply", lambda: ilvea.messages() in hello_replies and ilvea.messages())
        log("reply:", reply)
        wait_for("the input box to be emptied", lambda: ilvea.your_message() == "")

        # The first random message follows a completed turn after 1 to 6 seconds.
        seen = []

        def motivation_shown():
            text = ilvea.messages()
            if not seen or seen[-1] != text:
                seen.append(text)
            return text in expected

        try:
            wait_for("a motivation message", motivation_shown, timeout=8.5, interval=0.05)
        except AssertionError as failure:
            raise AssertionError("%s; texts seen: %s" % (failure, seen))
        log("random message:", seen[-1])
        assert all(t == reply or t in expected for t in seen), "unexpected texts: %s" % seen

        ilvea.choose("Exit")
        ilvea.wait_clean_exit()
        # Random messages are neither logged nor learnt: one line each for the turn.
        plain = reply.lower().rstrip(".")
        log_txt = read_bytes(os.path.join(ilvea.dir, "log.txt"))
        assert log_txt == ("user input:=  Hello   bots response:= %s\r\n" % plain).encode(), log_txt
        memory = read_bytes(os.path.join(ilvea.dir, "memory.txt"))
        starter = read_bytes(os.path.join(sample, "memory.txt"))
        assert memory == starter + ("hello ~ %s\r\n" % plain).encode(), memory[-200:]
    finally:
        ilvea.cleanup()


main(test)
