"""A memory large enough to be read on a thread of its own at the first showing,
and one large enough to be read from its file's pages: the window comes, the
greeting follows the load, a turn answers from the lines read, and Exit leaves
memory.txt as it was plus the line learnt."""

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

            ilvea.choose("Exit")
            ilvea.wait_clean_exit()
            memory = read_bytes(os.path.join(ilvea.dir, "memory.txt"))
            assert memory == original + b"who are you ~ i am ilvea\r\n", \
                "memory.txt ends %r" % memory[-200:]
        finally:
            ilvea.cleanup()
    finally:
        shutil.rmtree(source, ignore_errors=True)


main(test)
