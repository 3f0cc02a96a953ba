"""The game's command line as a player uses it: --help and --version answer on stdout and end
at once, without a display; a wrong command line is one line on stderr and status 2;
--scale N makes the window N times the desktop's size, within what the screen holds; and
without any display the game says so in one line of its own, nothing from a library."""

import os
import re
import signal
import subprocess
import sys
import unittest

from support.game import (CLOCKWISE, DOWN, F5, GAME, QUIET, WINDOW_HEIGHT, WINDOW_WIDTH,
                          GameTestCase, rendering)
from support.xsession import end_status

VERSION = os.environ.get("SWIVLET_VERSION", "")


def without_display(**settings):
    """The environment with no display of any kind and no runtime folder, as a shell on a
    console or over ssh has it."""
    env = {name: value for name, value in os.environ.items()
           if name not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR",
                           "SDL_VIDEODRIVER")}
    return dict(env, **QUIET, **settings)


def run(arguments, env=None):
    result = subprocess.run([GAME, *arguments], env=env or without_display(),
                            capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=30)
    return result.returncode, result.stdout, result.stderr


def free_display():
    """A display name with no server behind it."""
    for number in range(990, 1100):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}"):
            return f":{number}"
    raise AssertionError("no free display number")


class CommandLine(GameTestCase):
    def test_help_and_version_answer_on_stdout_without_a_display(self):
        for arguments in (["--help"], ["-h"], ["--keys", "arrows", "--help"]):
            with self.subTest(arguments):
                status, out, err = run(arguments)
                self.assertEqual((status, err), (0, ""), out)
                self.assertTrue(out.startswith("Usage: swivlet "), out)
                for option in ("--keys", "arrows", "keypad", "--scale", "--help", "--version"):
                    self.assertIn(option, out)
        self.assertTrue(re.fullmatch(r"\d+\.\d+\.\d+", VERSION), "SWIVLET_VERSION is not set")
        self.assertEqual(run(["--version"]), (0, f"swivlet {VERSION}\n", ""))

    def test_a_wrong_command_line_is_one_line_and_status_2(self):
        cases = {
            "an unknown option": (["--fullscreen"], "--fullscreen"),
            "an unknown short option": (["-x"], "-x"),
            "an argument": (["board.txt"], "board.txt"),
            "--scale without a value": (["--scale"], "--scale"),
            "--scale 0": (["--scale", "0"], "--scale"),
            "--scale of a fraction": (["--scale=1.5"], "1.5"),
            "--scale of words": (["--scale", "two"], "two"),
            "--scale beyond any screen": (["--scale", "99999999999"], "99999999999"),
            "--keys of an unknown layout": (["--keys", "wasd"], "wasd"),
            "--keys without a value": (["--keys"], "--keys"),
            "--version with a value": (["--version=2"], "--version"),
            # What the player typed is shown back as one plain line.
            "a value with a line break": (["--keys", "a\nswivlet: fine"], r"a\x0aswivlet"),
        }
        for what, (arguments, named) in cases.items():
            with self.subTest(what):
                status, out, err = run(arguments)
                lines = err.splitlines()
                self.assertEqual((status, out, len(lines)), (2, "", 1), err)
                self.assertTrue(lines[0].startswith("swivlet: "), lines)
                self.assertIn(named, lines[0])

    def test_without_a_display_the_game_says_so_in_one_line_of_its_own(self):
        cases = {
            "no DISPLAY, no runtime folder": without_display(),
            "no server on DISPLAY, no runtime folder": without_display(DISPLAY=free_display()),
            "a runtime folder that is not absolute": without_display(
                DISPLAY=free_display(), XDG_RUNTIME_DIR="run/user"),
            "a Wayland display by name only, no runtime folder": without_display(
                WAYLAND_DISPLAY="wayland-0"),
        }
        for what, env in cases.items():
            with self.subTest(what):
                status, out, err = run([], env)
                self.assertEqual(status, 1, err)
                self.assertEqual(out, "")
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertRegex(err, r"^swivlet: (no display|cannot open the display)")

    def test_scale_zooms_the_window_beyond_the_dpi_within_the_screen(self):
        # (Xft.dpi, --scale, the window's scale, what the game says): the 1024 x 768 screen
        # holds the window five times over.
        cases = [(None, "2", 2, ""), (192, "2", 4, ""),
                 (None, "9", 5, "swivlet: --scale asks for 9 times the size, and the 1024x768 "
                                "screen holds 5: using 5\n")]
        for xft_dpi, zoom, scale, said in cases:
            with self.subTest(xft_dpi=xft_dpi, zoom=zoom):
                server = self.start_server(xft_dpi=xft_dpi)
                game = self.start_game(server, scale=scale, arguments=["--scale", zoom])
                self.assertEqual((game.width, game.height),
                                 (WINDOW_WIDTH * scale, WINDOW_HEIGHT * scale))
                self.assertEqual((game.x, game.y), ((server.width - game.width) // 2,
                                                    (server.height - game.height) // 2))
                if scale == 2:  # drawn as at that scale, not enlarged
                    self.turn_num_lock(game, True)
                    game.type(DOWN, CLOCKWISE, F5)
                    self.assert_window_becomes(game, rendering([DOWN, CLOCKWISE, F5], scale),
                                               "a move, a turn and F5 at --scale 2")
                game.process.send_signal(signal.SIGTERM)
                self.assertEqual(end_status(game.process), 0)
                self.assertEqual(game.process.stderr.read(), said)
                server.stop()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
