#!/usr/bin/env python3
"""An import ended at a random point loses nothing and tears nothing.

A large CSV is imported once in full into a reference folder. Then, in fresh
folders, the same import is killed (SIGKILL, or SIGTERM) at a random moment.
After the kill, and after the next start (an empty import, which must get the
folder's lock at once and repairs what the kill left):

  - memory.txt holds its old lines, then a prefix of the reference's new
    records, each whole: no torn or partial record, nothing out of order;
  - a cut-off last line is only ever left with the append journal beside it;
  - no journal and no temporary file is left after the next start;
  - SIGTERM stops at a pair boundary with exit code 130, its records kept.

usage: import_durability_test.py <ilvea>  (ILVEA_DURABILITY_SEED repeats a run)
"""

import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import console_cases
from console_cases import environment, failures

ILVEA = os.path.abspath(sys.argv[1])
SEED = int(os.environ.get("ILVEA_DURABILITY_SEED", time.time_ns() % 1_000_000))
rng = random.Random(SEED)
ROUNDS = 12
OLD = "old line one ~ kept\nold line two ~ kept too\n"
JOURNAL = ".memory.txt.appending"


def fail(case, message):
    console_cases.fail(f"{case} (seed {SEED})", message)


work = tempfile.mkdtemp(prefix="ilvea-import-kill.")
big = os.path.join(work, "big.csv")
with open(big, "w") as f:
    for i in range(600_000):
        f.write(f"What about question {i} of many,\"Answer {i}, with a comma!\"\n")
empty = os.path.join(work, "empty.csv")
open(empty, "w").close()


def folder():
    path = tempfile.mkdtemp(dir=work)
    with open(os.path.join(path, "memory.txt"), "w", newline="") as f:
        f.write(OLD)
    return path


def memory(path):
    with open(os.path.join(path, "memory.txt"), "rb") as f:
        return f.read()


reference = folder()
started = time.monotonic()
full = subprocess.run([ILVEA, "--import", big], cwd=reference, capture_output=True, env=environment())
duration = time.monotonic() - started
if full.returncode != 0:
    fail("reference", f"exit {full.returncode}: {full.stderr[-300:]!r}")
want = memory(reference)
want_lines = want.split(b"\n")[:-1]


def check(case, path, stopped_by):
    after_kill = memory(path)
    if not after_kill.endswith(b"\n") and not os.path.exists(os.path.join(path, JOURNAL)):
        fail(case, "a cut-off last line without the journal that repairs it")
    # The next start takes the folder at once: the lock ended with the process.
    nxt = subprocess.run([ILVEA, "--import", empty], cwd=path, capture_output=True, env=environment(),
                         timeout=60)
    if nxt.returncode != 0:
        fail(case, f"the next start failed: {nxt.returncode} {nxt.stderr!r}")
    got = memory(path)
    if not want.startswith(got) or not got.endswith(b"\n"):
        tail = got[-120:]
        fail(case, f"memory.txt is not the old lines and whole records in order: ...{tail!r}")
    elif len(got) < len(OLD):
        fail(case, "old lines lost")
    leftovers = [n for n in os.listdir(path) if n.startswith(".") or "tmp" in n]
    if leftovers:
        fail(case, f"left behind {leftovers}")
    return len(got.split(b"\n")) - 1


kept = []
for round_number in range(ROUNDS):
    path = folder()
    sig = signal.SIGTERM if round_number % 4 == 3 else signal.SIGKILL
    child = subprocess.Popen([ILVEA, "--import", big], cwd=path, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment())
    time.sleep(rng.uniform(0.0, duration * 1.05))
    child.send_signal(sig)
    out, err = child.communicate(timeout=120)
    case = f"round {round_number} ({sig.name})"
    lines = check(case, path, sig)
    kept.append(lines - 2)
    if sig == signal.SIGTERM and child.returncode not in (0, 130):
        fail(case, f"exit {child.returncode}, wanted 130 (or 0 when it had finished)")
    if sig == signal.SIGTERM and child.returncode == 130:
        stop = [l for l in err.decode().splitlines() if "stopped after" in l]
        # The pairs up to the line named are in memory.txt.
        if not stop:
            fail(case, f"no line saying where it stopped: {err!r}")
        else:
            line = int(re.search(r":(\d+); ", stop[0]).group(1))
            if lines - 2 != line:
                fail(case, f"stopped after line {line} but {lines - 2} records are in")

print(f"import durability: seed {SEED}, full import {duration:.2f} s, "
      f"records kept per kill {kept} of {len(want_lines) - 2}")
shutil.rmtree(work, ignore_errors=True)
if failures:
    print(f"{len(failures)} failure(s)", file=sys.stderr)
    sys.exit(1)
