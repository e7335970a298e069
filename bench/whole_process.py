#!/usr/bin/env python3
"""Times the whole program the way a user meets it: `ilvea --console --mute`
started on a memory of each shape and size, one input at a time, the reply read
before the next input is sent. Reports start to greeting, the first two turns,
p50/p90/p99/max of the later turns and the resident memory against the file.

usage: whole_process.py ILVEA SHAPES_BENCH [--sizes 100000,1000000] [--turns 200]
                        [--shapes zipf,zipf_x10,unique,dialogue,hubs] [--pause 0] [--lf]
The memories and inputs come from SHAPES_BENCH --write, seeded; each run starts
from a fresh copy. --pause waits that many seconds before each turn, as a user
typing would (the index is built aside meanwhile). --lf writes the memories with
LF line ends, as a memory made on Linux has, instead of CR LF."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(p * (len(ordered) - 1) + 0.5))]


def with_lf(path):
    """Rewrites the file with LF line ends, a slice at a time."""
    with open(path, "rb") as source, open(path + ".lf", "wb") as target:
        while piece := source.read(1 << 24):
            if piece.endswith(b"\r"):
                piece += source.read(1)
            target.write(piece.replace(b"\r\n", b"\n"))
    os.replace(path + ".lf", path)


def resident_bytes(pid, field):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field):
                return int(line.split()[1]) * 1024
    return 0


def run(ilvea, folder, inputs, pause):
    env = dict(os.environ, XDG_RUNTIME_DIR=folder)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    started = time.perf_counter()
    process = subprocess.Popen([ilvea, "--console", "--mute"], cwd=folder, env=env,
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    if process.stdout.readline() == "":
        raise RuntimeError("no greeting")
    greeting = time.perf_counter() - started
    turns = []
    for text in inputs:
        if pause:
            time.sleep(pause)
        sent = time.perf_counter()
        process.stdin.write(text + "\n")
        process.stdin.flush()
        if process.stdout.readline() == "":
            raise RuntimeError("no reply to " + text)
        turns.append((time.perf_counter() - sent) * 1000)
    rss = resident_bytes(process.pid, "VmRSS:")
    peak = resident_bytes(process.pid, "VmHWM:")
    process.stdin.close()
    process.wait(timeout=600)
    return greeting * 1000, turns, rss, peak


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("ilvea")
    parser.add_argument("shapes_bench")
    parser.add_argument("--sizes", default="100000,1000000")
    parser.add_argument("--shapes", default="zipf,zipf_x10,unique,dialogue,hubs")
    parser.add_argument("--turns", type=int, default=200)
    parser.add_argument("--pause", type=float, default=0.0)
    parser.add_argument("--seed", type=int, default=77)
    parser.add_argument("--lf", action="store_true")
    args = parser.parse_args()
    args.ilvea = os.path.abspath(args.ilvea)

    print(f"{'shape/size':<16} {'start':>7} {'turn1':>7} {'turn2':>7} {'p50':>7} {'p90':>7} "
          f"{'p99':>7} {'max':>7} {'rss/f':>6} {'peak/f':>6}")
    for size in [int(s) for s in args.sizes.split(",")]:
        for shape in args.shapes.split(","):
            with tempfile.TemporaryDirectory(prefix="ilvea-whole-") as root:
                source = os.path.join(root, "source")
                made = subprocess.run([args.shapes_bench, "--write", shape, str(size), source,
                                       str(args.turns + 2), str(args.seed + size)],
                                      check=True, capture_output=True, text=True)
                inputs = made.stdout.splitlines()
                if args.lf:
                    with_lf(os.path.join(source, "memory.txt"))
                folder = os.path.join(root, "run")
                shutil.copytree(source, folder)
                file_size = os.path.getsize(os.path.join(folder, "memory.txt"))
                greeting, turns, rss, peak = run(args.ilvea, folder, inputs, args.pause)
                later = turns[2:]
                label = f"{shape}/{size // 1000000}M" if size >= 1000000 else f"{shape}/{size // 1000}k"
                print(f"{label:<16} {greeting:7.1f} {turns[0]:7.1f} {turns[1]:7.1f} "
                      f"{percentile(later, 0.5):7.2f} {percentile(later, 0.9):7.2f} "
                      f"{percentile(later, 0.99):7.2f} {max(later):7.2f} "
                      f"{rss / file_size:6.2f} {peak / file_size:6.2f}", flush=True)
    print("(milliseconds, wall clock, whole process; rss/f and peak/f: resident memory at the "
          "end and at its peak over the memory file's size)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
