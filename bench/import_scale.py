#!/usr/bin/env python3
"""The scale of `ilvea --import`: a generated CSV of about 1 GB (10M pairs by
default) imported into a fresh data folder on two cores, with the wall time
and the peak resident memory of the import, then `ilvea --console --mute`
started on the result: time to the greeting and to the first reply.

usage: import_scale.py ILVEA [--pairs 10000000] [--cores 0,1] [--keep DIR]
The pairs are varied but seeded, so that each run imports the same file."""

import argparse
import os
import random
import resource
import shutil
import subprocess
import sys
import tempfile
import time

parser = argparse.ArgumentParser()
parser.add_argument("ilvea")
parser.add_argument("--pairs", type=int, default=10_000_000)
parser.add_argument("--cores", default="0,1")
parser.add_argument("--keep", help="work in this folder and leave it")
args = parser.parse_args()
ilvea = os.path.abspath(args.ilvea)

work = args.keep or tempfile.mkdtemp(prefix="ilvea-import-scale.")
os.makedirs(work, exist_ok=True)
data = os.path.join(work, "data")
shutil.rmtree(data, ignore_errors=True)
os.makedirs(data)
source = os.path.join(work, f"pairs-{args.pairs}.csv")

WORDS = ("weather music trains cats the sea stars bread friends work school books films "
         "games football cooking travel holidays dreams love money sleep coffee rain").split()
if not os.path.exists(source):
    rng = random.Random(1)
    with open(source, "w") as f:
        block = []
        for i in range(args.pairs):
            a, b, c = rng.choice(WORDS), rng.choice(WORDS), rng.choice(WORDS)
            block.append(f"What do you think about {a} and {b}, number {i}?,"
                         f"\"I like {c}, and {a} too; it reminds me of {b} number {i}!\"\n")
            if len(block) == 10_000:
                f.write("".join(block))
                block = []
        f.write("".join(block))
size = os.path.getsize(source)

env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
command = [ilvea, "--import", source]
if shutil.which("taskset"):
    command = ["taskset", "-c", args.cores] + command
before = resource.getrusage(resource.RUSAGE_CHILDREN)
started = time.monotonic()
result = subprocess.run(command, cwd=data, capture_output=True, text=True, env=env)
wall = time.monotonic() - started
after = resource.getrusage(resource.RUSAGE_CHILDREN)
if result.returncode != 0:
    print(f"import failed ({result.returncode}): {result.stderr[-500:]}", file=sys.stderr)
    sys.exit(1)
memory = os.path.join(data, "memory.txt")
print(f"input: {size / 1e6:.0f} MB, {args.pairs} pairs")
print(f"import: {wall:.1f} s wall, {after.ru_utime - before.ru_utime:.1f} s user, "
      f"{after.ru_stime - before.ru_stime:.1f} s system, "
      f"peak resident {after.ru_maxrss / 1024:.0f} MB, on cores {args.cores}")
print(f"memory.txt: {os.path.getsize(memory) / 1e6:.0f} MB; {result.stdout.strip()}")

started = time.monotonic()
chat = subprocess.Popen([ilvea, "--console", "--mute"], cwd=data, stdin=subprocess.PIPE,
                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
chat.stdout.readline()
greeting = time.monotonic() - started
chat.stdin.write("What do you think about trains and cats\n")
chat.stdin.flush()
reply = chat.stdout.readline().strip()
first = time.monotonic() - started
chat.stdin.close()
chat.wait()
print(f"start on the result: greeting after {greeting:.2f} s, first reply after {first:.2f} s "
      f"({reply!r})")
if not args.keep:
    shutil.rmtree(work, ignore_errors=True)
