#!/usr/bin/env python3
"""ilvea --import and --export on the real binary, in fresh data folders.

Each fixture file of fixtures/import gives exactly the records of its
.records file (appended after what memory.txt held) and names exactly the
skipped pairs of its .skips file; then the errors that write nothing, the
lock, the limit on named skips, dry runs, the progress bar on a terminal,
--desktop, a console session answering from imported records, and the round
trip export -> import.

usage: import_test.py <ilvea> <fixtures/import>
"""

import json
import os
import pty
import shutil
import subprocess
import sys
import tempfile

from console_cases import environment, fail, failures

ILVEA = os.path.abspath(sys.argv[1])
FIXTURES = os.path.abspath(sys.argv[2])
FORMATS = ["greetings.csv", "pairs.tsv", "dialogues.txt", "corpus.yml", "bot.aiml", "pairs.jsonl"]


def run(folder, *args, stdin=subprocess.DEVNULL, **extra):
    return subprocess.run([ILVEA, *args], cwd=folder, stdin=stdin, capture_output=True,
                          text=True, env=environment(**extra), timeout=120)


def fresh(memory="a ~ b\n", with_fixtures=True):
    folder = tempfile.mkdtemp(prefix="ilvea-import.")
    if with_fixtures:
        for name in os.listdir(FIXTURES):
            shutil.copy(os.path.join(FIXTURES, name), folder)
    if memory is not None:
        with open(os.path.join(folder, "memory.txt"), "w", newline="") as f:
            f.write(memory)
    return folder


def read(folder, name="memory.txt"):
    with open(os.path.join(folder, name), newline="") as f:
        return f.read()


def lines_of(text):
    return text.replace("\r\n", "\n").split("\n")[:-1] if text else []


def expected(name, kind):
    with open(os.path.join(FIXTURES, f"{name}.{kind}"), newline="") as f:
        return f.read()


def leftovers(folder):
    return [n for n in os.listdir(folder) if n.startswith(".") or n.endswith(".tmp")]


# --- every format: its records appended, its skips named, exit code 3 ------
for name in FORMATS:
    folder = fresh()
    result = run(folder, "--import", name)
    want = expected(name, "records")
    if read(folder) != "a ~ b\n" + want:
        fail(name, f"memory.txt is {read(folder)!r}, wanted {'a ~ b' + chr(10) + want!r}")
    if result.stderr != expected(name, "skips"):
        fail(name, f"stderr {result.stderr!r}, wanted {expected(name, 'skips')!r}")
    if result.returncode != 3:
        fail(name, f"exit code {result.returncode}, wanted 3 (some pairs skipped)")
    added = len(lines_of(want))
    if f"Added {added} records to memory.txt." not in result.stdout:
        fail(name, f"no count of {added} added records in {result.stdout!r}")
    if leftovers(folder):
        fail(name, f"left behind {leftovers(folder)}")

    # A dry run counts and shows the same records, and writes nothing.
    folder = fresh()
    result = run(folder, "--import", name, "--dry-run")
    shown = lines_of(want)[:10]
    if read(folder) != "a ~ b\n":
        fail(f"{name} dry run", "memory.txt was written")
    if result.stdout.splitlines()[: len(shown)] != shown:
        fail(f"{name} dry run", f"shows {result.stdout!r}, wanted the records {shown}")
    if f"Dry run: {added} records would be added" not in result.stdout or result.returncode != 3:
        fail(f"{name} dry run", f"{result.returncode} {result.stdout!r}")

# --- a clean file exits 0; a CR LF memory gets CR LF lines -----------------------
folder = fresh(memory="a ~ b\r\n")
with open(os.path.join(folder, "clean.csv"), "w") as f:
    f.write("Hi,Hello.\n")
result = run(folder, "--import", "clean.csv")
if result.returncode != 0 or read(folder) != "a ~ b\r\nhi ~ hello\r\n" or result.stderr:
    fail("clean import", f"{result.returncode} {read(folder)!r} {result.stderr!r}")

# --- --format overrides the extension --------------------------------------------
folder = fresh()
shutil.copy(os.path.join(folder, "pairs.jsonl"), os.path.join(folder, "pairs.data"))
result = run(folder, "--import", "pairs.data", "--format", "jsonl")
if read(folder) != "a ~ b\n" + expected("pairs.jsonl", "records"):
    fail("--format", f"{result.returncode} {read(folder)!r}")

# --- errors: exit 1 and nothing written, whatever came before -------------------
with open(os.path.join(FIXTURES, "bot.aiml")) as f:
    broken_aiml = f.read().replace("</aiml>", "<category>")
for case, files, content in [
    ("unknown extension", ["greetings.csv", "notes.doc"], None),
    ("missing file", ["greetings.csv", "nowhere.csv"], None),
    ("a directory", ["greetings.csv", "sub.csv"], None),
    ("broken XML after a good file", ["greetings.csv", "broken.aiml"], broken_aiml),
    ("broken YAML", ["greetings.csv", "broken.yml"], "conversations:\n- [a, b\n"),
    ("unknown --format", ["greetings.csv", "--format", "doc"], None),
]:
    folder = fresh()
    open(os.path.join(folder, "notes.doc"), "w").close()
    os.mkdir(os.path.join(folder, "sub.csv"))
    if content is not None:
        with open(os.path.join(folder, files[-1]), "w") as f:
            f.write(content)
    result = run(folder, "--import", *files)
    if result.returncode != 1 or read(folder) != "a ~ b\n":
        fail(case, f"exit {result.returncode}, memory {read(folder)!r}")
    if not result.stderr.strip():
        fail(case, "no message")
    if case == "broken XML after a good file" and "broken.aiml:" not in result.stderr:
        fail(case, f"the message does not name the file and line: {result.stderr!r}")

# --- the folder's lock: refused while another Ilvea has it ------------------------
folder = fresh()
console = subprocess.Popen([ILVEA, "--console", "--mute"], cwd=folder, stdin=subprocess.PIPE,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment())
console.stdout.readline()  # the greeting: the lock is held
before = read(folder)
for args in (["--import", "greetings.csv"], ["--export", "out.csv"]):
    result = run(folder, *args)
    if result.returncode != 1 or "Another Ilvea is already using the data folder" not in result.stderr:
        fail(f"lock {args[0]}", f"{result.returncode} {result.stderr!r}")
if read(folder) != before or os.path.exists(os.path.join(folder, "out.csv")):
    fail("lock", "a file was written while another Ilvea held the folder")
console.communicate(b"", timeout=60)

# --- at most 20 skipped pairs are named, then a count ---------------------------
folder = fresh()
with open(os.path.join(folder, "bad.csv"), "w") as f:
    f.write("".join(f"lonely {i}\n" for i in range(25)) + "good,pair\n")
result = run(folder, "--import", "bad.csv")
named = [l for l in result.stderr.splitlines() if l.startswith("bad.csv:")]
if named != [f"bad.csv:{i + 1}: no answer column" for i in range(20)]:
    fail("named skips", f"{named}")
if "5 more skipped pairs not named" not in result.stderr or "25 no answer column" not in result.stdout:
    fail("skip count", f"{result.stderr!r} {result.stdout!r}")
if result.returncode != 3 or read(folder) != "a ~ b\ngood ~ pair\n":
    fail("skips", f"{result.returncode} {read(folder)!r}")

# --- a missing memory.txt is seeded first, as a start would -------------------------
seeded = fresh(memory=None)
subprocess.run([ILVEA, "--console", "--mute"], cwd=seeded, input="", capture_output=True,
               text=True, env=environment(), timeout=60)
folder = fresh(memory=None)
shutil.copy(os.path.join(seeded, "memory.txt"), os.path.join(folder, "seed.txt"))
result = run(folder, "--import", "greetings.csv")
if lines_of(read(folder)) != lines_of(read(seeded)) + lines_of(expected("greetings.csv", "records")):
    fail("seeding", f"{read(folder)!r}")

# --- the progress bar: on a terminal for a large input, never in a pipe ----------
folder = fresh()
with open(os.path.join(folder, "big.csv"), "w") as f:
    for i in range(120_000):
        f.write(f"question number {i} about nothing much,answer number {i}\n")
controller, terminal = pty.openpty()
bar = subprocess.Popen([ILVEA, "--import", "big.csv"], cwd=folder, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=terminal, env=environment())
os.close(terminal)
drawn = b""
while True:
    try:
        chunk = os.read(controller, 65536)
    except OSError:
        break
    if not chunk:
        break
    drawn += chunk
bar.wait(timeout=120)
os.close(controller)
if b"\r[" not in drawn or b"%" not in drawn:
    fail("progress bar", f"nothing drawn on a terminal: {drawn[:200]!r}")
piped = run(folder, "--import", "big.csv", "--dry-run")
if "\r" in piped.stderr:
    fail("progress bar", "drawn into a pipe")
if len(lines_of(read(folder))) != 1 + 120_000:
    fail("large import", f"{len(lines_of(read(folder)))} lines")

# --- --desktop: the user's data folder, files named from where Ilvea started ----
root = tempfile.mkdtemp(prefix="ilvea-desktop.")
os.makedirs(os.path.join(root, "bin"))
shutil.copy(ILVEA, os.path.join(root, "bin", "ilvea"))
os.makedirs(os.path.join(root, "share", "ilvea"))
with open(os.path.join(root, "share", "ilvea", "memory.txt"), "w", newline="") as f:
    f.write("sample ~ record\r\n")
start = fresh(memory=None)
result = subprocess.run([os.path.join(root, "bin", "ilvea"), "--desktop", "--import", "pairs.tsv"],
                        cwd=start, capture_output=True, text=True, timeout=60,
                        env=environment(XDG_DATA_HOME=os.path.join(root, "data")))
memory = os.path.join(root, "data", "ilvea", "memory.txt")
got = open(memory, newline="").read() if os.path.exists(memory) else ""
if lines_of(got) != ["sample ~ record"] + lines_of(expected("pairs.tsv", "records")):
    fail("--desktop", f"{result.returncode} {result.stderr!r} {got!r}")
if os.path.exists(os.path.join(start, "memory.txt")):
    fail("--desktop", "wrote memory.txt where it started")

# --- the next session answers from what was imported --------------------------------
folder = fresh()
run(folder, "--import", "greetings.csv")
chat = subprocess.run([ILVEA, "--console", "--mute"], cwd=folder, input="Tell me about trains\n",
                      capture_output=True, text=True, env=environment(), timeout=60)
if chat.stdout.splitlines()[1:2] != ["They run on rails."]:
    fail("next session", f"{chat.stdout!r}")

# --- round trip: export then import gives back the same lines -------------------
source = fresh(memory=None)
run(source, "--import", *FORMATS)
if len(lines_of(read(source))) != 10 + sum(len(lines_of(expected(n, "records"))) for n in FORMATS):
    fail("round trip", f"the source memory is {read(source)!r}")
for fmt in ("csv", "tsv", "jsonl"):
    exported = run(source, "--export", f"all.{fmt}")
    if exported.returncode != 0:
        fail(f"export {fmt}", f"{exported.returncode} {exported.stderr!r}")
        continue
    target = fresh(memory="", with_fixtures=False)
    shutil.copy(os.path.join(source, f"all.{fmt}"), target)
    back = run(target, "--import", f"all.{fmt}")
    if lines_of(read(target)) != lines_of(read(source)) or back.returncode != 0:
        fail(f"round trip {fmt}", f"{back.returncode} {back.stderr!r}\n{read(target)!r}\n!=\n{read(source)!r}")
with open(os.path.join(source, "all.jsonl")) as f:
    first = json.loads(f.readline())
if list(first) != ["question", "subject", "picture", "marker", "answer"]:
    fail("export jsonl", f"fields {list(first)}")
with open(os.path.join(source, "all.csv"), newline="") as f:
    if f.readline() != "question,subject,picture,marker,answer\r\n":
        fail("export csv", "header")
out = subprocess.run([ILVEA, "--export", "-", "--format", "csv"], cwd=source, capture_output=True,
                     env=environment(), timeout=60)
with open(os.path.join(source, "all.csv"), "rb") as f:
    if out.stdout != f.read():
        fail("export to standard output", out.stdout[:200])
if run(source, "--export", "all.doc").returncode != 1:
    fail("export", "an unknown format was accepted")

if failures:
    print(f"{len(failures)} failure(s)", file=sys.stderr)
    sys.exit(1)
print("import: all cases passed")
