"""scripts/run hands its arguments to the game: `scripts/run --keys arrows` plays the arrow
layout, and `scripts/run --bogus` ends with the game's own usage error and status 2.

The script runs from a copy of the project's scripts in a folder of its own, where build/
holds the built game: its install step finds every package there already, and a cmake of
the test's own on PATH records what the script asks of it, so that the test leaves the
suite's own build alone (the script configures build/ without the tests)."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

from support.game import (ARROW_KEYSYMS, CLOCKWISE, DOWN, GAME, QUIET, WINDOW_WIDTH,
                          GameTestCase, rendering)
from support.xsession import end_status, wait_for

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")

RECORDING_CMAKE = """#!/bin/sh
printf '%s\\n' "$*" >> "$(dirname "$0")/cmake-calls"
"""


class RunScript(GameTestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="swivlet-run-")
        self.addCleanup(folder.cleanup)
        self.root = os.path.join(folder.name, "swivlet")
        shutil.copytree(os.path.join(SOURCE, "scripts"), os.path.join(self.root, "scripts"))
        os.makedirs(os.path.join(self.root, "build"))
        os.symlink(os.path.abspath(GAME), os.path.join(self.root, "build", "swivlet"))
        self.tools = os.path.join(folder.name, "bin")
        os.makedirs(self.tools)
        cmake = os.path.join(self.tools, "cmake")
        with open(cmake, "w") as script:
            script.write(RECORDING_CMAKE)
        os.chmod(cmake, 0o755)

    def env(self, base):
        return dict(base, **QUIET, PATH=self.tools + os.pathsep + base.get("PATH", ""))

    def assert_built_the_game(self):
        with open(os.path.join(self.tools, "cmake-calls")) as calls:
            self.assertIn("--target swivlet", calls.read(), "scripts/run built no game")

    def test_a_wrong_argument_ends_with_the_games_usage_error(self):
        result = subprocess.run([os.path.join(self.root, "scripts", "run"), "--bogus"],
                                env=self.env(os.environ), capture_output=True, text=True,
                                stdin=subprocess.DEVNULL, timeout=60)
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertEqual(result.stderr.splitlines()[-1:],
                         ["swivlet: unknown option '--bogus' (swivlet --help lists the options)"])
        self.assert_built_the_game()

    def test_keys_arrows_plays_the_arrow_layout(self):
        server = self.start_server(wm=True)
        process = server.start(os.path.join(self.root, "scripts", "run"),
                               self.env(server.env), ["--keys", "arrows"])
        self.addCleanup(lambda: process.poll() is None and (process.kill(), process.wait()))
        window = server.wait_for_window("Swivlet", width=WINDOW_WIDTH, pid=process.pid,
                                        timeout=30)
        wait_for(lambda: server.focused() == window[0], 10, "the game took no focus")
        server.key(ARROW_KEYSYMS[DOWN], ARROW_KEYSYMS[CLOCKWISE])
        expected = rendering([DOWN, CLOCKWISE])
        wait_for(lambda: server.crop(*window[4:6], *window[2:4]) == expected, 5,
                 "Down and Return did not move and turn the frame: not the arrow layout")
        process.send_signal(signal.SIGTERM)
        self.assertEqual(end_status(process), 0)
        self.assert_built_the_game()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
