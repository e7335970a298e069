#!/usr/bin/env python3
"""Fails when a source file includes a room it may not reach.

All rooms share one include root (src), so the compiler would accept any
include; this check is what keeps a room from reaching up or sideways. Run
from ctest over the repository, or by hand: check_layering.py [ROOT].
"""

import argparse
import pathlib
import re
import sys

# Each room and the rooms below it that it may include. The windows and the
# app reach the search only through the engine.
ROOMS = {
    "knowledge": (),
    "search": ("knowledge",),
    "engine": ("search", "knowledge"),
    "speech": (),
    "windows": ("engine", "speech", "knowledge"),
    "app": ("windows", "engine", "speech", "knowledge"),
}

# Rooms reached through a door: the only headers of theirs another room's
# sources may include.
DOORS = {
    "search": ("searcher.h", "query.h", "best_records.h"),
}

# The tests' own helpers, which no room may include.
TEST_HELPERS = ("support", "reference")

# The trees checked, relative to the root.
TREES = ("src", "tests", "bench", "fuzz")
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]*)[">]')


def may_include(room):
    """The rooms a file of `room` may include, its own first."""
    return (room,) + ROOMS[room]


def allowed_tops(relative):
    """The first path parts a file may include, or None for any room.

    tests/<room>/ tests that room from inside and may include what the room may,
    plus the test helpers; the other test folders, the benchmarks and the fuzz
    target stand above every room and may include any of them.
    """
    top = relative.parts[0]
    if top == "src":
        return may_include(relative.parts[1])
    if top == "tests" and len(relative.parts) > 2 and relative.parts[1] in ROOMS:
        return may_include(relative.parts[1]) + TEST_HELPERS
    return None


def problems_in(path, relative):
    tops = allowed_tops(relative)
    in_src = relative.parts[0] == "src"
    known = set(ROOMS) | (set() if in_src else set(TEST_HELPERS))
    text = path.read_text(encoding="utf-8", errors="replace")
    for number, line in enumerate(text.splitlines(), start=1):
        match = INCLUDE.match(line)
        if not match:
            continue
        quoted = match.group(1) == '"'
        target = match.group(2)
        where = f"{relative.as_posix()}:{number}"
        parts = target.split("/")
        if ".." in parts:
            yield f'{where}: includes "{target}": name the room instead of climbing out of a folder'
            continue
        if len(parts) < 2:
            continue  # a file beside this one, or a system header
        first = parts[0]
        if first not in known:
            # <QtCore/QString>, <unicode/utf8.h> and the like are libraries.
            if quoted and in_src:
                yield f'{where}: includes "{target}": {first} is not a room'
            continue
        if tops is not None and first not in tops:
            room = relative.parts[1]
            owner = f"the tests of {room}" if relative.parts[0] == "tests" else room
            yield f'{where}: includes "{target}": {owner} may include only {", ".join(tops)}'
        elif in_src and first != relative.parts[1] and first in DOORS and \
                "/".join(parts[1:]) not in DOORS[first]:
            yield (f'{where}: includes "{target}": {first} is reached only through '
                   f'{", ".join(first + "/" + door for door in DOORS[first])}')


def check(root):
    problems = []
    checked = 0
    src = root / "src"
    if not src.is_dir():
        return [f"{src}: no such folder"], 0
    for folder in sorted(p for p in src.iterdir() if p.is_dir()):
        if folder.name not in ROOMS:
            problems.append(f"src/{folder.name}: a room the layering does not know; "
                            f"add it to ROOMS in {pathlib.Path(__file__).name}")
    for tree in TREES:
        base = root / tree
        if not base.is_dir():
            continue
        for path in sorted(base.rglob("*")):
            relative = path.relative_to(root)
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            if tree == "src" and (len(relative.parts) < 3 or relative.parts[1] not in ROOMS):
                continue  # files outside a room, and unknown rooms, are reported above
            checked += 1
            problems.extend(problems_in(path, relative))
    if checked == 0:
        problems.append(f"{root}: no source files found, so nothing was checked")
    return problems, checked


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", nargs="?", default=pathlib.Path(__file__).resolve().parent.parent,
                        type=pathlib.Path, help="the repository (default: this script's)")
    root = parser.parse_args().root.resolve()
    problems, checked = check(root)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} problem(s) with the layering of the rooms "
              "(see docs/ARCHITECTURE.md)", file=sys.stderr)
        return 1
    print(f"layering holds in {checked} files")
    return 0


if __name__ == "__main__":
    sys.exit(main())
