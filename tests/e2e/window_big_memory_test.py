"""A memory large enough to be read on a thread of its own at the first showing,
and one large enough to be read from its file's pages: the window comes, the
greeting follows the load, a turn answers from the lines read; another writer
then appends a line, which the next turns merge, read again aside and answer
from; Exit leaves memory.txt as it was plus every line learnt or appended."""

import os
import shutil
import sys
import tempfile

from ilvea_x import Ilvea, log, main, read_bytes, wait_for

binary, picture = sys.argv[1], sys.argv[2]
# Past the size from which the window reads memory.txt aside (16 MiB), and past
# the one from which memory.txt is mapped rather than read (32 MiB).
SIZES = ((400000, 16), (800000, 32))


def test():
    for lines, megabytes in SIZES:
        log("memory of", lines, "lines")
        one_size(lines, megabytes)


def one_size(lines, megabytes):
    source = tempfile.mkdtemp(prefix="ilvea-big-")
    try:
        with open(os.path.join(source, "memory.txt"), "wb") as memory:
            for k in range(lines):
                memory.write(b"question %d about the weather today ~ answer %d\r\n" % (k, k))
            memory.write(b"who are you ~ i am ilvea\r\n")
        original = read_bytes(os.path.join(source, "memory.txt"))
        assert len(original) > megabytes * 1024 * 1024, len(original)

        ilvea = Ilvea(binary, source, extra_files=[picture])
        try:
            ilvea.start()
            ilvea.wait_for_greeting()
            ilvea.ask("Who are you", "I am ilvea.")
            log("reply shown:", ilvea.messages())
            path = os.path.join(ilvea.dir, "memory.txt")
            learnt = b"who are you ~ i am ilvea\r\n"
            wait_for("the line learnt", lambda: read_bytes(path).endswith(learnt))

            appended = b"what is your colour ~ blue as the sea\r\n"
            with open(path, "ab") as other_writer:
                other_writer.write(appended)
            # This turn's save merges; the next is typed while the file is read
            # again aside and must answer from the other writer's line.
            ilvea.ask("Question 5 about the weather today", "Answer 5.")
            ilvea.type_line("What is your colour", held=True)
            wait_for("the reply from the other writer's line",
                     lambda: ilvea.messages() == "Blue as the sea.", timeout=120)

            ilvea.choose("Exit")
            ilvea.wait_clean_exit()
            memory = read_bytes(path)
            expected = original + learnt + appended + \
                b"question 5 about the weather today ~ answer 5\r\n" + \
                b"what is your colour ~ blue as the sea\r\n"
            assert memory == expected, "memory.txt ends %r" % memory[-300:]
        finally:
            ilvea.cleanup()
    finally:
        shutil.rmtree(source, ignore_errors=True)


main(test)
