#!/usr/bin/env python3
"""The layering check run on small trees: every kind of wrong include is
reported with its file and line, and a tree of allowed includes passes."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECKER = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check_layering.py"

# Includes every room may make, and those the tests, benchmarks and fuzz
# target may make; a tree of these alone must pass.
ALLOWED_TREE = {
    "src/knowledge/text.cpp": '#include "knowledge/text.h"\n#include <unicode/utf8.h>\n',
    "src/knowledge/text.h": "#pragma once\n#include <string>\n",
    "src/search/searcher.cpp": '#include "search/searcher.h"\n#include "knowledge/text.h"\n',
    "src/engine/scoring.cpp": '#include "engine/scoring.h"\n#include "search/searcher.h"\n'
                              '#include "search/query.h"\n#include "knowledge/record_list.h"\n',
    "src/speech/speaker.cpp": '#include "speech/speaker.h"\n#include <espeak-ng/speak_lib.h>\n',
    "src/windows/form1.cpp": '#include "windows/form1.h"\n#include "engine/session.h"\n'
                             '#include "speech/speaker.h"\n#include "knowledge/seed.h"\n'
                             "#include <QtWidgets/QWidget>\n#include <search.h>\n"
                             '#include "form1.moc"\n'
                             '// #include "search/searcher.h" stays a comment\n',
    "src/app/main.cpp": '#include "windows/application.h"\n#include "engine/session.h"\n'
                        '#include "speech/speaker.h"\n#include "knowledge/data_files.h"\n',
    "tests/engine/scoring_test.cpp": '#include "search/scan_walk.h"\n#include "support/host.h"\n'
                                     '#include "reference/literal_scoring.h"\n'
                                     '#include "loaded_conversation.h"\n',
    "tests/knowledge/text_test.cpp": '#include "knowledge/text.h"\n#include <gtest/gtest.h>\n',
    "tests/reference/literal_scoring.cpp": '#include "engine/conversation.h"\n',
    "bench/turn_bench.cpp": '#include "windows/form2.h"\n#include "search/question_hashes.h"\n'
                            '#include "reference/score_table.h"\n',
    "fuzz/scoring_fuzzer.cpp": '#include "search/searcher.h"\n#include "app/console.h"\n',
}

# (name, file, its text, the problems reported as "line: fragment"). Each case
# is added to the allowed tree, so only the wrong include may be reported.
WRONG_INCLUDES = [
    ("knowledge reaches up to the engine", "src/knowledge/text.cpp",
     '#include "knowledge/text.h"\n\n#include "engine/session.h"\n',
     ['3: includes "engine/session.h": knowledge may include only knowledge']),
    ("search reaches up to the engine", "src/search/scan_walk.cpp",
     '#include "engine/conversation.h"\n',
     ['1: includes "engine/conversation.h": search may include only search, knowledge']),
    ("the engine goes past the search's door", "src/engine/scoring.cpp",
     '#include "search/searcher.h"\n#include "search/score_rule.h"\n',
     ['2: includes "search/score_rule.h": search is reached only through search/searcher.h']),
    ("the engine reaches up to the windows", "src/engine/session.cpp",
     '#include "windows/form1.h"\n', ['1: includes "windows/form1.h"']),
    ("the engine reaches sideways to speech", "src/engine/complete_turn.cpp",
     '#include "speech/speaker.h"\n', ['1: includes "speech/speaker.h"']),
    ("speech reaches to the knowledge", "src/speech/voice_choice.cpp",
     '#include "knowledge/text.h"\n', ['1: includes "knowledge/text.h": speech may include only speech']),
    ("the windows go past the engine into the search", "src/windows/form1.cpp",
     '#include "engine/session.h"\n#include "search/searcher.h"\n',
     ['2: includes "search/searcher.h": windows may include only windows, engine, speech, knowledge']),
    ("the app goes into the search", "src/app/console.cpp", '#include "search/query.h"\n',
     ['1: includes "search/query.h"']),
    ("the windows reach up to the app", "src/windows/application.cpp",
     '#include "app/console.h"\n', ['1: includes "app/console.h"']),
    ("a room includes a test helper", "src/engine/run_turn.cpp",
     '#include "support/recording_host.h"\n', ['1: includes "support/recording_host.h": support is not a room']),
    ("a room climbs out of its folder", "src/knowledge/seed.cpp",
     '#include "../engine/session.h"\n', ['1: includes "../engine/session.h": name the room']),
    ("angle brackets are checked as well", "src/knowledge/seed.h",
     '#pragma once\n  #  include <engine/session.h>\n', ['2: includes "engine/session.h"']),
    ("every wrong include of a file is reported", "src/search/hashes_build.cpp",
     '#include "engine/session.h"\n#include "knowledge/text.h"\n#include "windows/form1.h"\n',
     ['1: includes "engine/session.h"', '3: includes "windows/form1.h"']),
    ("a room's tests reach up", "tests/knowledge/seed_test.cpp",
     '#include "knowledge/seed.h"\n#include "engine/session.h"\n',
     ['2: includes "engine/session.h": the tests of knowledge may include only knowledge, '
      'support, reference']),
]


def write_tree(root, files):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")


def run_checker(root):
    return subprocess.run([sys.executable, str(CHECKER), str(root)], capture_output=True,
                          text=True, check=False)


class CheckLayeringTest(unittest.TestCase):
    def test_a_tree_of_allowed_includes_passes(self):
        with tempfile.TemporaryDirectory() as temp:
            write_tree(pathlib.Path(temp), ALLOWED_TREE)
            result = run_checker(temp)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertIn(f"layering holds in {len(ALLOWED_TREE)} files", result.stdout)

    def test_each_wrong_include_is_reported_with_its_file_and_line(self):
        for name, file, text, expected in WRONG_INCLUDES:
            with self.subTest(name), tempfile.TemporaryDirectory() as temp:
                write_tree(pathlib.Path(temp), {**ALLOWED_TREE, file: text})
                result = run_checker(temp)
                self.assertEqual(result.returncode, 1, result.stdout)
                reported = result.stdout.splitlines()
                self.assertEqual(len(reported), len(expected), result.stdout)
                for line, fragment in zip(reported, expected):
                    self.assertTrue(line.startswith(f"{file}:{fragment}"),
                                    f"{line!r} does not start with {file}:{fragment!r}")

    def test_a_room_missing_from_the_table_is_reported(self):
        with tempfile.TemporaryDirectory() as temp:
            write_tree(pathlib.Path(temp), {**ALLOWED_TREE, "src/network/client.cpp": "\n"})
            result = run_checker(temp)
            self.assertEqual(result.returncode, 1)
            self.assertIn("src/network: a room the layering does not know", result.stdout)

    def test_a_tree_without_sources_fails(self):
        with tempfile.TemporaryDirectory() as temp:
            (pathlib.Path(temp) / "src").mkdir()
            self.assertEqual(run_checker(temp).returncode, 1)
            self.assertEqual(run_checker(pathlib.Path(temp) / "elsewhere").returncode, 1)


if __name__ == "__main__":
    unittest.main()
