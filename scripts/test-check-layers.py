#!/usr/bin/env python3
"""The include-direction check on small trees: one that keeps its layers, and
one fault of each kind it is there to find."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

# A tree in the project's shape whose every include is allowed.
GOOD = {
    "media/host.h": '#include "media/pit_clock.h"\n',
    "media/pit_clock.h": "",
    "media/files/numeric_file.h": '#include "media/host.h"\n',
    "media/display/screen.cpp": '#include "media/input/break_request.h"\n#include <vector>\n',
    "media/input/break_request.h": '#include "media/host.h"\n',
    "hosts/sdl/sdl_host.cpp": '#include "media/host.h"\n#include "sdl_keymap.h"\n#include "version.h"\n',
    "hosts/sdl/sdl_keymap.h": "namespace hosts::sdlkeys {\nnamespace usage = media::usage;\n}\n",
    "game/play.cpp": '#include "game/rules.h"\n#include "media/display/screen.h"\n',
    "game/rules.h": "",
    "tools/level/solver.cpp": '#include "game/rules.h"\n',
    "tools/werkzeug/main.cpp": '#include "tools/level/solver.h"\n#include "hosts/headless/headless_host.h"\n',
    "apps/spiel/main.cpp": '#include "hosts/sdl/sdl_host.h"\n#include "game/game.h"\n',
    "setup/main.cpp": '#include "setup/terminal.h"\n',
    "tests/rules_test.cpp": '#include "tests/support/board_print.h"\n#include "tools/level/solver.h"\n',
    "bench/solver_bench.cpp": '#include "tools/level/solver.h"\n',
}


def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


def problems_with(extra):
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, {**GOOD, **extra})
        return check_layers.check(root)


class CheckLayers(unittest.TestCase):
    def test_a_tree_that_keeps_its_layers_passes(self):
        self.assertEqual(problems_with({}), [])

    def test_each_fault_is_reported_at_its_include(self):
        cases = [
            ("media includes a host", {"media/sound/music.cpp": '#include "hosts/sdl/sdl_host.h"\n'},
             "media/sound/music.cpp:1: includes hosts/sdl/sdl_host.h: media/sound/ may not include hosts/sdl/"),
            ("media includes the game", {"media/display/x.h": '\n#include "game/rules.h"\n'},
             "media/display/x.h:2: includes game/rules.h: media/display/ may not include game/"),
            ("a shared media header includes a service", {"media/host.h": '#include "media/sound/music.h"\n'},
             "media/host.h:1: includes media/sound/music.h: media/ may not include media/sound/"),
            ("a source file directly in media", {"media/host.cpp": ""},
             "media/host.cpp: a source file directly in media/"),
            ("the game includes a tool", {"game/level.cpp": '#include "tools/level/solver.h"\n'},
             "game/level.cpp:1: includes tools/level/solver.h: game/ may not include tools/level/"),
            ("the game includes a host", {"game/run.cpp": '#include "hosts/headless/headless_host.h"\n'},
             "game/run.cpp:1: includes hosts/headless/headless_host.h: game/ may not include hosts/headless/"),
            ("one host includes another", {"hosts/sdl/a.cpp": '#include "hosts/headless/headless_host.h"\n'},
             "hosts/sdl/a.cpp:1: includes hosts/headless/headless_host.h: hosts/sdl/ may not include hosts/headless/"),
            ("a host includes the game", {"hosts/sdl/b.cpp": '#include "game/game.h"\n'},
             "hosts/sdl/b.cpp:1: includes game/game.h: hosts/sdl/ may not include game/"),
            ("setup includes media", {"setup/terminal.cpp": '#include "media/files/numeric_file.h"\n'},
             "setup/terminal.cpp:1: includes media/files/numeric_file.h: setup/ may not include media/files/"),
            ("a tool includes a program", {"tools/werkzeug/x.cpp": '#include "apps/spiel/main.h"\n'},
             "tools/werkzeug/x.cpp:1: includes apps/spiel/main.h: tools/werkzeug/ may not include apps/spiel/"),
            ("a program includes a test helper", {"apps/spiel/y.cpp": '#include "tests/support/temp_dir.h"\n'},
             "apps/spiel/y.cpp:1: includes tests/support/temp_dir.h: apps/spiel/ may not include tests/"),
            ("a host opens namespace media", {"hosts/sdl/c.cpp": '#include "media/host.h"\n\nnamespace media {\n}\n'},
             "hosts/sdl/c.cpp:3: opens namespace media outside media/"),
            ("a tool opens one inside it", {"tools/export/d.h": "  namespace media::png {}\n"},
             "tools/export/d.h:1: opens namespace media outside media/"),
            ("a folder no rule covers", {"web/main.cpp": ""}, "web/main.cpp: no layer rule covers this folder"),
            ("an include of a folder no rule covers", {"game/z.cpp": '#include "../game/rules.h"\n'},
             "game/z.cpp:1: includes ../game/rules.h, which no layer rule covers"),
        ]
        for name, extra, expected in cases:
            with self.subTest(name):
                problems = problems_with(extra)
                self.assertEqual(len(problems), 1, problems)
                self.assertTrue(problems[0].startswith(expected), problems[0])

    def test_a_cycle_between_sideways_folders_names_every_include_in_it(self):
        problems = problems_with({
            "media/sound/a.h": '#include "media/display/b.h"\n',
            "media/display/b.cpp": '#include "media/input/c.h"\n',
            "media/input/c.h": '#include "media/sound/d.h"\n',
        })
        self.assertEqual(problems, [
            "include cycle between media/display/, media/input/, media/sound/:",
            "  media/display/b.cpp:1: includes media/input/c.h",
            "  media/input/c.h:1: includes media/sound/d.h",
            "  media/sound/a.h:1: includes media/display/b.h",
        ])

    def test_the_command_exits_1_with_the_list_and_0_on_a_clean_tree(self):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, GOOD)
            clean = subprocess.run([sys.executable, script, root], capture_output=True, text=True)
            self.assertEqual((clean.returncode, clean.stdout), (0, ""))
            write_tree(root, {"game/x.cpp": '#include "tools/level/solver.h"\n'})
            faulty = subprocess.run([sys.executable, script, root], capture_output=True, text=True)
            self.assertEqual(faulty.returncode, 1)
            self.assertEqual(faulty.stdout,
                             "game/x.cpp:1: includes tools/level/solver.h: game/ may not include tools/level/\n")
            self.assertIn("1 problem", faulty.stderr)


if __name__ == "__main__":
    unittest.main()
