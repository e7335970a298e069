#!/usr/bin/env python3
"""Nothing learnt is lost: the real binary in console mode, ended every way a
session can end, in the middle of its work.

Each case runs Ilvea on a fresh data folder, does its damage, then starts Ilvea
once more with no input (which repairs what a crash left) and checks one
invariant on the result:

  - every exchange in log.txt has its learnt record in memory.txt exactly once;
  - every line memory.txt held before (or another writer put there) is still there;
  - memory.txt ends with a complete line: no partial record;
  - no temporary file is left in the data folder.

usage: durability_test.py <ilvea>     (ILVEA_DURABILITY_SEED repeats a run)
"""

import os
import random
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from console_cases import environment, fail, failures

ILVEA = os.path.abspath(sys.argv[1])
SEED = int(os.environ.get("ILVEA_DURABILITY_SEED", time.time_ns() % 1_000_000))
rng = random.Random(SEED)
CRLF = "\r\n"
LF = "\n"
# CR LF and LF by turns: not a form a save keeps, so the first save rewrites it whole.
MIXED = "mixed"
FORM_NAMES = {CRLF: "CR LF", LF: "LF", MIXED: "mixed"}
LOG_PREFIX = "user input:=  "
LOG_MIDDLE = "   bots response:= "


def memory_lines(count, salt=""):
    """A memory of `count` distinct records, in the program's own form."""
    topics = ["cats", "rain", "music", "the sea", "trains", "stars", "bread"]
    return [f"what about {topics[i % len(topics)]} number {i}{salt} ~ answer {i}{salt}" for i in range(count)]


def write_memory(folder, lines, line_end=CRLF):
    breaks = (CRLF, LF) if line_end == MIXED else (line_end,)
    with open(os.path.join(folder, "memory.txt"), "w", newline="") as f:
        f.write("".join(line + breaks[i % len(breaks)] for i, line in enumerate(lines)))


def read_text(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8", "replace")


def start(folder, *args, stdin=subprocess.PIPE, preexec=None, **env):
    return subprocess.Popen([ILVEA, "--console", "--mute", *args], cwd=folder, stdin=stdin,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            env=environment(**env), preexec_fn=preexec)


def recover(folder):
    """A plain start and end: repairs what a crash left, learns nothing."""
    done = subprocess.run([ILVEA, "--console", "--mute"], cwd=folder, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, env=environment(), timeout=120)
    return done


def check(case, folder, kept_lines):
    """The invariant. `kept_lines`: lines that must still be in memory.txt."""
    memory = read_text(os.path.join(folder, "memory.txt"))
    if memory and not memory.endswith(LF):
        fail(case, f"memory.txt ends in a partial record: {memory[-60:]!r}")
    # Lines end as the program reads them: CR LF, LF or a lone CR.
    lines = re.split(r"\r\n|\n|\r", memory)[:-1] if memory else []
    counts = {}
    for line in lines:
        counts[line] = counts.get(line, 0) + 1
    for line in kept_lines:
        if line not in counts:
            fail(case, f"a stored line was lost: {line!r}")
            break
    log_path = os.path.join(folder, "log.txt")
    logged = read_text(log_path).split(CRLF)[:-1] if os.path.exists(log_path) else []
    for entry in logged:
        if not entry.startswith(LOG_PREFIX) or LOG_MIDDLE not in entry:
            fail(case, f"torn log line: {entry!r}")
            continue
        typed, reply = entry[len(LOG_PREFIX):].split(LOG_MIDDLE, 1)
        record = f"{typed} ~ {reply}"
        if counts.get(record, 0) != 1:
            fail(case, f"logged exchange stored {counts.get(record, 0)} times: {record!r}")
    leftovers = [n for n in os.listdir(folder) if ".saving-" in n or n.endswith(".appending")]
    if leftovers:
        fail(case, f"temporary files left: {leftovers}")
    return len(logged)


def chat(process, count, first=0, pause=0.0):
    """Sends `count` numbered lines, each answered before the next is sent."""
    for i in range(first, first + count):
        try:
            process.stdin.write(f"probe {i} of the run\n")
            process.stdin.flush()
        except BrokenPipeError:
            return False  # the program is gone; the check afterwards tells why that matters
        if process.stdout.readline() == "":
            return False
        if pause:
            time.sleep(pause)
    return True


def end_input(process, timeout):
    """Closes the program's input and waits for it to end; its standard error."""
    try:
        process.stdin.close()
    except BrokenPipeError:
        pass  # the program is gone: its exit status tells how
    errors = process.stderr.read()
    process.wait(timeout=timeout)
    return errors


def greet(process):
    return process.stdout.readline() != ""


def fresh_folder(lines, line_end=CRLF):
    folder = tempfile.mkdtemp(prefix="ilvea-durability-")
    write_memory(folder, lines, line_end)
    return folder


# --- cases -------------------------------------------------------------------


def case_signals():
    """SIGTERM, SIGINT and SIGHUP end a session like the end of input."""
    stored = memory_lines(2000)
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        case = f"signal {sig.name}"
        folder = fresh_folder(stored)
        p = start(folder)
        greet(p)
        chat(p, rng.randint(1, 12))
        # Sometimes between turns, sometimes while one is under way.
        if rng.random() < 0.5:
            p.stdin.write("probe during the signal\n")
            p.stdin.flush()
            time.sleep(rng.random() * 0.01)
        p.send_signal(sig)
        try:
            out, err = p.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            p.kill()
            fail(case, "did not end")
            continue
        if p.returncode != 0:
            fail(case, f"exit code {p.returncode}: {err.strip()}")
        if "good bye" not in out:
            fail(case, f"no farewell: {out[-200:]!r}")
        recover(folder)
        check(case, folder, stored)
        shutil.rmtree(folder)


def case_closed_output():
    """`ilvea --console | head -1`: the reader goes away, the learning stays."""
    case = "closed standard output"
    stored = memory_lines(500)
    folder = fresh_folder(stored)
    lines = "".join(f"probe {i} of the run\n" for i in range(50))
    done = subprocess.run(f"printf '{lines}' | '{ILVEA}' --console --mute | head -1",
                          shell=True, cwd=folder, capture_output=True, text=True,
                          env=environment(), timeout=60)
    if done.stdout.count("\n") != 1:
        fail(case, f"head saw {done.stdout!r}")
    recover(folder)
    if check(case, folder, stored) == 0:
        fail(case, "nothing was logged, so nothing was checked")
    shutil.rmtree(folder)


def case_kill_during_appends_and_rewrites():
    """kill -9 at random points of sessions over a 300,000-line memory, on the
    append path (memory.txt with CR LF or LF line ends, added to in kind) and on
    the rewrite path (memory.txt with both, rewritten whole on the first save)."""
    stored = memory_lines(300_000)
    for line_end, rounds in ((CRLF, 5), (LF, 3), (MIXED, 4)):
        folder = fresh_folder(stored, line_end)
        for round_ in range(rounds):
            case = f"kill -9 ({FORM_NAMES[line_end]} memory, round {round_})"
            p = start(folder)
            greet(p)
            chat(p, rng.randint(0, 5), first=100 * round_)
            p.stdin.write(f"probe {100 * round_ + 99} cut short\n")
            p.stdin.flush()
            time.sleep(rng.random() * 0.2)
            p.kill()
            p.wait()
            recover(folder)
            check(case, folder, stored)
        shutil.rmtree(folder)


def case_second_instance():
    case = "second instance"
    stored = memory_lines(100)
    folder = fresh_folder(stored)
    first = start(folder)
    greet(first)
    chat(first, 2)
    before = {n: os.stat(os.path.join(folder, n)).st_mtime_ns for n in os.listdir(folder)}
    second = subprocess.run([ILVEA, "--console", "--mute"], cwd=folder, input="probe 7 of the run\n",
                            capture_output=True, text=True, env=environment(), timeout=30)
    if second.returncode != 1:
        fail(case, f"exit code {second.returncode}")
    if folder not in second.stderr:
        fail(case, f"the message does not name the folder: {second.stderr!r}")
    after = {n: os.stat(os.path.join(folder, n)).st_mtime_ns for n in os.listdir(folder)}
    if after != before:
        fail(case, "the second start touched files")
    chat(first, 2, first=2)
    first.stdin.close()
    first.wait(timeout=30)
    recover(folder)
    check(case, folder, stored)
    shutil.rmtree(folder)


def case_other_writer():
    """Another program replaces, appends to or deletes memory.txt mid-session."""
    stored = memory_lines(300)
    for how in ("append", "replace", "delete"):
        case = f"another writer ({how})"
        folder = fresh_folder(stored)
        p = start(folder)
        greet(p)
        chat(p, 3)
        path = os.path.join(folder, "memory.txt")
        theirs = memory_lines(5, salt=" by hand")
        kept = stored
        if how == "append":
            with open(path, "a", newline="") as f:
                f.write("".join(line + CRLF for line in theirs))
            kept = stored + theirs
        elif how == "replace":
            write_memory(folder, theirs, "\n")
            kept = theirs
        else:
            os.remove(path)
            kept = stored
        chat(p, 3, first=3)
        p.stdin.close()
        p.wait(timeout=30)
        if p.returncode != 0:
            fail(case, f"exit code {p.returncode}: {p.stderr.read().strip()}")
        recover(folder)
        check(case, folder, kept)
        shutil.rmtree(folder)


def case_other_writer_in_place():
    """A memory large enough to be read from its file's pages: another program
    cuts memory.txt short, or rewrites it, in place, while those pages are in
    use. The program goes on and keeps their file and its learning."""
    stored = memory_lines(800000)  # over 32 MiB
    for how in ("cut short", "rewritten"):
        case = f"another writer in place on a large memory ({how})"
        folder = fresh_folder(stored)
        path = os.path.join(folder, "memory.txt")
        p = start(folder)
        greet(p)
        chat(p, 3)
        if how == "cut short":
            with open(path, "r+b") as f:
                f.truncate(os.path.getsize(path) // 2)
            kept = stored[:len(stored) // 2 - 1]  # lines wholly in the first half
        else:
            theirs = memory_lines(5, salt=" by hand")
            write_memory(folder, theirs)
            kept = theirs
        chat(p, 3, first=3)
        errors = end_input(p, 60)
        if p.returncode != 0:
            fail(case, f"exit code {p.returncode}: {errors.strip()[-300:]!r}")
        recover(folder)
        check(case, folder, kept)
        shutil.rmtree(folder)


def change_memory(path, how, stored):
    """Another program's change to memory.txt; the lines it must keep."""
    theirs = memory_lines(5, salt=" by hand")
    if how == "append":
        with open(path, "a", newline="") as f:
            f.write("".join(line + CRLF for line in theirs))
        return stored + theirs
    if how == "cut":
        with open(path, "r+b") as f:
            f.truncate(os.path.getsize(path) // 2 + 7)  # within a line
        return stored[:len(stored) // 2 - 1]  # lines wholly in the first half
    if how == "replace":  # a new file renamed over it, as editors save
        with open(path + ".new", "w", newline="") as f:
            f.write("".join(line + CRLF for line in theirs))
        os.replace(path + ".new", path)
        return theirs
    # rewritten in place: the same size, the same inode, other bytes
    with open(path, "r+b") as f:
        data = f.read()
        f.seek(0)
        f.write(data.replace(b"answer", b"theirs"))
    return [line.replace("answer", "theirs") for line in stored]


def answers(lines):
    return {line.split(" ~ ", 1)[1].lower() for line in lines if " ~ " in line}


def wait_for_line(path, text, count, timeout=60):
    """Waits until `path` holds `count` lines that contain `text`."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if os.path.exists(path):
            with open(path, errors="replace") as f:
                if sum(text in line for line in f) >= count:
                    return True
        time.sleep(0.01)
    return False


# The system calls strace holds back on memory.txt, so that a change lands at
# a known moment.
HELD_BACK = {
    # The load's second read of the file waits 3 s to begin.
    "during the load": ("pread64", "delay_enter=3000000:when=2"),
    # Every read but the first waits a fifth of a second, while another
    # program keeps appending: each read sees a change.
    "all through the load": ("pread64", "delay_enter=200000:when=2+"),
    # The third turn's save waits 3 s to write its learnt line.
    "during a save": ("write,pwrite64", "delay_enter=3000000:when=3"),
    # Every flush of memory.txt to disk waits 2 s, the exit's among them.
    "during the exit": ("fdatasync,fsync", "delay_enter=2000000"),
}


def case_change_during_and_after_the_load():
    """Another program appends to, cuts, replaces or rewrites in place
    memory.txt while Ilvea reads it (its second read of the file held back by
    strace until the change is made) or after the greeting, on a memory read in
    one piece and on one read in two halves at once; or appends or replaces
    it while a turn's save writes (the write held back), or appends while the
    exit flushes it. Replies come only from
    lines of the file as it was read, their change and every learnt line are
    kept, and no byte Ilvea did not read or learn is written."""
    if shutil.which("strace") is None:
        print("skipped: changes during the load (no strace)")
        return
    for size, lines in (("small", 2000), ("large", 800_000)):  # the large one over 32 MiB
        stored = memory_lines(lines)
        rows = [(moment, how) for moment in ("during the load", "after the load")
                for how in ("append", "cut", "replace", "rewrite in place")]
        if size == "small":  # every read held back: a large one would take minutes
            rows.append(("all through the load", "append"))
            rows += [("during a save", how) for how in ("append", "replace")]
            rows.append(("during the exit", "append"))
        for moment, how in rows:
            case = f"{how} {moment} ({size} memory)"
            folder = fresh_folder(stored)
            path = os.path.join(folder, "memory.txt")
            trace = os.path.join(folder, "..", os.path.basename(folder) + ".strace")
            command = [ILVEA, "--console", "--mute"]
            if moment in HELD_BACK:
                calls, delay = HELD_BACK[moment]
                command = ["strace", "-f", "-qq", "-o", trace, "-P", path, "-e",
                           f"trace={calls}", "-e", f"inject={calls}:{delay}", *command]
            # LeakSanitizer cannot run under strace; a sanitizer build's other checks still do.
            traced = {} if command[0] == ILVEA else {
                "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"}
            p = subprocess.Popen(command, cwd=folder, stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                 env=environment(**traced))
            if moment == "during the load":
                if not wait_for_line(trace, "pread64(", 2):
                    fail(case, "the load's reads were not seen")
                kept = change_memory(path, how, stored)
                as_read = answers(stored) | answers(kept)
                greet(p)
            elif moment == "all through the load":
                if not wait_for_line(trace, "pread64(", 2):
                    fail(case, "the load's reads were not seen")
                appended = []
                stop = threading.Event()

                def keep_appending():
                    while not stop.is_set():
                        line = f"appended line {len(appended)} ~ appended answer {len(appended)}"
                        with open(path, "a", newline="") as f:
                            f.write(line + CRLF)
                        appended.append(line)
                        time.sleep(0.05)

                writer = threading.Thread(target=keep_appending)
                writer.start()
                greet(p)
                stop.set()
                writer.join()
                kept = stored + appended
                as_read = answers(kept)
            elif moment in ("during a save", "during the exit"):
                greet(p)
            else:
                greet(p)
                kept = change_memory(path, how, stored)
                as_read = answers(stored)
            replies = []
            for i in range(6):
                p.stdin.write(f"what about cats number {i * 7} of the run\n")
                p.stdin.flush()
                if moment == "during a save" and i == 2:
                    time.sleep(1.0)  # within the held write
                    kept = change_memory(path, how, stored)
                    as_read = answers(stored) | answers(kept)
                replies.append(p.stdout.readline().strip())
            if moment == "during the exit":
                p.stdin.close()
                p.stdout.readline()  # the farewell: the final save and its flush follow
                time.sleep(0.3)
                kept = change_memory(path, how, stored)
                as_read = answers(stored)
            errors = end_input(p, 120)
            if p.returncode != 0:
                fail(case, f"exit code {p.returncode}: {errors.strip()[-300:]!r}")
            for reply in replies:
                if reply.rstrip(".").lower() not in as_read:
                    fail(case, f"a reply that is no line of the file as read: {reply!r}")
                    break
            with open(path, "rb") as f:
                if b"\0" in f.read():
                    fail(case, "memory.txt holds NUL bytes")
            recover(folder)
            if check(case, folder, kept) != len(replies):
                fail(case, "not every exchange was logged")
            if os.path.exists(trace):
                os.remove(trace)
            shutil.rmtree(folder)


def case_file_size_limit():
    """prlimit --fsize: saves fail with an error, and nothing is torn or lost."""
    stored = memory_lines(2000)
    for limit_over in (40, 400):
        case = f"file size limit (+{limit_over} bytes)"
        folder = fresh_folder(stored)
        size = os.path.getsize(os.path.join(folder, "memory.txt"))
        limit = size + limit_over
        p = start(folder, preexec=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit)))
        greet(p)
        chat(p, 40)
        p.stdin.close()
        p.wait(timeout=30)
        if p.returncode == 0:
            fail(case, "a failed save was reported as success")
        recover(folder)
        check(case, folder, stored)
        shutil.rmtree(folder)


def case_address_space_limit():
    """prlimit --as, from roomy to too small to load: threads and memory run out
    in turns, in the index build aside and in the load. The program never dies
    of it, a turn never fails for want of a second thread, and every reply
    without an error is learnt."""
    probe = subprocess.run([ILVEA, "--version"], capture_output=True, env=environment(),
                           preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30)))
    if probe.returncode != 0:
        print("skipped: address space limit (the build reserves more, e.g. a sanitizer's)")
        return
    stored = memory_lines(300000)  # large enough for the index to be built aside
    for megabytes in (400, 300, 250, 200, 180, 160, 140, 120, 100):
        case = f"address space limit ({megabytes} MB)"
        folder = fresh_folder(stored)
        limit = megabytes << 20
        p = start(folder, preexec=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))
        greet(p)
        chat(p, 20)
        errors = end_input(p, 120)
        if p.returncode < 0:
            fail(case, f"ended by signal {-p.returncode}: {errors[-300:]!r}")
        if "Resource temporarily unavailable" in errors:
            fail(case, f"a turn failed for want of a thread: {errors[-300:]!r}")
        recover(folder)
        check(case, folder, stored)
        shutil.rmtree(folder)


def case_full_disk():
    """A 1 MiB tmpfs filling up during saves and log appends (root only)."""
    if os.geteuid() != 0 or shutil.which("mount") is None:
        print("skipped: full tmpfs (needs root)")
        return
    mount = tempfile.mkdtemp(prefix="ilvea-tmpfs-")
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", mount]).returncode != 0:
        print("skipped: full tmpfs (mount refused)")
        os.rmdir(mount)
        return
    try:
        # CR LF or LF: the learnt lines are appended until there is no room;
        # mixed: the first save rewrites the whole file, which does not fit at all.
        for number, (line_end, slack) in enumerate(
                ((CRLF, 3000), (CRLF, 300), (LF, 3000), (MIXED, 3000))):
            case = f"full disk ({FORM_NAMES[line_end]} memory, {slack} bytes free)"
            folder = os.path.join(mount, f"data-{number}")
            os.mkdir(folder)
            stored = memory_lines(8000)  # about 400 KB
            write_memory(folder, stored, line_end)
            filler = os.path.join(mount, "filler")
            fd = os.open(filler, os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
            try:
                while os.write(fd, b"x" * 4096) > 0:
                    pass
            except OSError:
                pass
            os.close(fd)
            os.truncate(filler, max(0, os.path.getsize(filler) - slack))
            p = start(folder)
            greet(p)
            chat(p, 40)
            p.stdin.close()
            p.wait(timeout=60)
            if p.returncode == 0:
                fail(case, "a failed save was reported as success")
            os.remove(filler)
            recover(folder)
            check(case, folder, stored)
            shutil.rmtree(folder)
    finally:
        subprocess.run(["umount", mount])
        os.rmdir(mount)


def case_fifos():
    """A FIFO where a data file belongs is refused at once, never waited on."""
    for name in ("memory.txt", "replacements.txt", "log.txt"):
        case = f"FIFO as {name}"
        folder = tempfile.mkdtemp(prefix="ilvea-durability-")
        if name != "memory.txt":
            write_memory(folder, memory_lines(10))
        os.mkfifo(os.path.join(folder, name))
        try:
            done = subprocess.run([ILVEA, "--console", "--mute"], cwd=folder, input="probe 1 of the run\n",
                                  capture_output=True, text=True, env=environment(), timeout=20)
        except subprocess.TimeoutExpired:
            fail(case, "blocked")
            shutil.rmtree(folder)
            continue
        if name not in done.stderr or "pipe" not in done.stderr:
            fail(case, f"the error does not say what is wrong: {done.stderr.strip()!r}")
        shutil.rmtree(folder)


def case_dead_display():
    case = "dead DISPLAY"
    folder = fresh_folder(memory_lines(10))
    done = subprocess.run([ILVEA], cwd=folder, input="probe 1 of the run\n", capture_output=True,
                          text=True, env=environment(DISPLAY=":9731", QT_QPA_PLATFORM=""), timeout=30)
    if done.returncode != 0 or "good bye" not in done.stdout or "terminal" not in done.stderr:
        fail(case, f"exit {done.returncode}, out {done.stdout!r}, err {done.stderr!r}")
    check(case, folder, memory_lines(10))
    shutil.rmtree(folder)


def read_only_folder(parent):
    """A folder nothing can be created in, even by root (a read-only bind mount);
    its undo, or None when this machine allows neither that nor permissions."""
    folder = os.path.join(parent, "read-only")
    os.mkdir(folder)
    if os.geteuid() != 0:
        os.chmod(folder, 0o555)
        return folder, lambda: os.chmod(folder, 0o755)
    if shutil.which("mount") is None:
        return None, None
    bound = subprocess.run(["mount", "--bind", folder, folder]).returncode == 0
    if bound and subprocess.run(["mount", "-o", "remount,ro,bind", folder]).returncode == 0:
        return folder, lambda: subprocess.run(["umount", folder])
    if bound:
        subprocess.run(["umount", folder])
    return None, None


def case_messages():
    """What cannot be done at the start is said in the program's own words,
    naming the file and the reason: never the library's bare text."""
    def too_little_memory(folder):
        # 512 MB that cannot fit under a 256 MB address space; sparse, so the
        # test writes only its first lines.
        path = os.path.join(folder, "memory.txt")
        write_memory(folder, memory_lines(1000))
        os.truncate(path, 512 << 20)
        limit = 256 << 20
        return dict(preexec=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit))), \
            [f'Not enough memory to load the file (512 MB): "{path}"']

    def data_home_in_a_file(folder):
        open(os.path.join(folder, "file"), "w").close()
        home = os.path.join(folder, "file", "ilvea")
        return dict(args=["--desktop"], env=dict(XDG_DATA_HOME=os.path.join(folder, "file"))), \
            [f'Cannot create the data directory (Not a directory): "{home}"']

    def read_only_data_home(folder):
        parent, undo = read_only_folder(folder)
        if parent is None:
            return None, None
        undos.append(undo)
        reason = "Read-only file system" if os.geteuid() == 0 else "Permission denied"
        return dict(args=["--desktop"], env=dict(XDG_DATA_HOME=parent)), \
            [f'Cannot create the data directory ({reason}): "{os.path.join(parent, "ilvea")}"']

    rows = [("too little address space to load memory.txt", too_little_memory, True),
            ("data home below a plain file", data_home_in_a_file, False),
            ("read-only data home", read_only_data_home, False)]
    for name, setup, limits_memory in rows:
        case = f"message: {name}"
        if limits_memory and subprocess.run(
                [ILVEA, "--version"], capture_output=True, env=environment(),
                preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))).returncode != 0:
            print(f"skipped: {case} (the build reserves more address space, e.g. a sanitizer's)")
            continue
        folder = tempfile.mkdtemp(prefix="ilvea-durability-")
        undos = []
        try:
            how, expected = setup(folder)
            if how is None:
                print(f"skipped: {case} (no read-only folder can be made here)")
                continue
            memory = os.path.join(folder, "memory.txt")
            before = os.path.getsize(memory) if os.path.exists(memory) else None
            done = subprocess.run([ILVEA, "--console", "--mute", *how.get("args", [])], cwd=folder,
                                  input="probe 1 of the run\n", capture_output=True, text=True,
                                  env=environment(**how.get("env", {})), preexec_fn=how.get("preexec"),
                                  timeout=60)
            if done.returncode != 1:
                fail(case, f"exit {done.returncode}, expected 1: {done.stderr[-300:]!r}")
            for message in expected:
                if f"ilvea: {message}\n" not in done.stderr:
                    fail(case, f"no {message!r} in {done.stderr[-400:]!r}")
            for raw in ("std::", "filesystem error"):
                if raw in done.stderr:
                    fail(case, f"a library's bare text: {done.stderr[-400:]!r}")
            if before is not None and os.path.getsize(memory) != before:
                fail(case, "memory.txt changed")
        finally:
            for undo in undos:
                undo()
            shutil.rmtree(folder)


CASES = [case_signals, case_closed_output, case_second_instance, case_other_writer,
         case_other_writer_in_place, case_change_during_and_after_the_load,
         case_file_size_limit, case_address_space_limit, case_fifos, case_dead_display, case_full_disk,
         case_kill_during_appends_and_rewrites, case_messages]

if __name__ == "__main__":
    print(f"seed {SEED} (ILVEA_DURABILITY_SEED={SEED} repeats this run)")
    only = os.environ.get("ILVEA_DURABILITY_CASE")
    for run in CASES:
        if only and only not in run.__name__:
            continue
        began = time.monotonic()
        run()
        print(f"{run.__name__}: {time.monotonic() - began:.1f} s")
    if failures:
        print(f"{len(failures)} failure(s); seed {SEED}", file=sys.stderr)
        sys.exit(1)
    print("all durability cases passed")
