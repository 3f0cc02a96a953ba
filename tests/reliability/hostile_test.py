"""The game in a hostile environment: no display, no sound, no font, signals, a window
manager's close, an X server that dies, keys hammered on its message boxes. Each case has
one outcome the player can see, and that is what is checked.

Run one group with: hostile_test.py NoDisplay (or BrokenAudio, NoFont, Ending, ServerDeath,
BoxHammer).
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from realwindow import (CLOCKWISE, COUNTERCLOCKWISE, DOWN, ESCAPE, F1, F5, GAME, KEYSYMS, LEFT,
                        QUIET, RIGHT, SKINS, UP, Game, XServer, elapsed, free_display,
                        game_windows, solve_keys, wait_for)

# Every key that could change the board or the look, Escape too.
HAMMER = [CLOCKWISE, COUNTERCLOCKWISE, DOWN, UP, LEFT, RIGHT, F1, F5, *SKINS, ESCAPE] * 2


def session_environment(runtime):
    """The test's environment without any display, as a desktop session has it: with a
    runtime folder (without one, libwayland adds a complaint of its own)."""
    env = {name: value for name, value in os.environ.items()
           if name not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    os.chmod(runtime, 0o700)
    env["XDG_RUNTIME_DIR"] = runtime
    return dict(env, **QUIET)


def run_to_end(env, timeout=20):
    """Runs the game to its end: (status, stderr lines, seconds, core files)."""
    with tempfile.TemporaryDirectory() as folder:
        start = time.monotonic()
        result = subprocess.run([GAME], env=env, cwd=folder, capture_output=True, text=True,
                                stdin=subprocess.DEVNULL, timeout=timeout)
        cores = [name for name in os.listdir(folder) if name.startswith("core")]
        return result.returncode, result.stderr.splitlines(), elapsed(start), cores


class HostileCase(unittest.TestCase):
    def server(self, wm=False):
        server = XServer(wm=wm)
        self.addCleanup(server.stop)
        return server

    def folder(self, name):
        """A folder of the test's own, removed after it."""
        folder = tempfile.mkdtemp(prefix=f"swivlet-{name}-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        return folder

    def game(self, server, extra_env=None):
        game = Game(server, extra_env)
        self.addCleanup(game.stop)
        return game

    def assert_failed_cleanly(self, status, lines, cores, what):
        """One line on stderr from the game, a normal exit with a non-zero status, no core."""
        self.assertGreater(status, 0, f"{what}: status {status} (negative: a signal)")
        self.assertEqual(cores, [], f"{what}: core files")
        self.assertEqual(len(lines), 1, f"{what}: stderr {lines}")
        self.assertTrue(lines[0].startswith("swivlet: "), f"{what}: stderr {lines}")

    def ready(self, game):
        """Waits until the game has the focus and Num Lock is on."""
        game.wait_for_focus()
        game.num_lock_on()

    def close_box(self, game, box, wm):
        """Closes a box with Return: typed when it has the focus (a window manager gives it),
        else sent to its window."""
        if wm:
            game.wait_for_focus(box[0])
            game.server.key("Return")
        else:
            game.server.key("Return", window=box[0])


class NoDisplay(HostileCase):
    def test_without_a_display_the_game_says_so_and_fails(self):
        cases = {
            "DISPLAY not set": None,
            "DISPLAY empty": "",
            "no server on the display": free_display(),
            "a display name that means nothing": "no-such-host-anywhere:0",
        }
        for what, display in cases.items():
            with self.subTest(what):
                env = session_environment(self.folder("runtime"))
                if display is not None:
                    env["DISPLAY"] = display
                status, lines, _, cores = run_to_end(env)
                self.assert_failed_cleanly(status, lines, cores, what)
                self.assertIn("display", lines[0], what)


class NoFont(HostileCase):
    def test_without_a_usable_font_the_game_says_so_and_no_window_appears(self):
        folder = self.folder("fonts")
        os.mkdir(os.path.join(folder, "empty"))
        configurations = {
            "an empty configuration": "",
            "a font folder with no fonts": f"<dir>{folder}/empty</dir>"
                                           f"<cachedir>{folder}/cache</cachedir>",
        }
        server = self.server()
        for what, body in configurations.items():
            with self.subTest(what):
                path = os.path.join(folder, "fonts.conf")
                with open(path, "w") as conf:
                    conf.write(f'<?xml version="1.0"?>\n<fontconfig>{body}</fontconfig>\n')
                game = self.game_without_window(server, {"FONTCONFIG_FILE": path})
                windows_seen = []
                while game.process.poll() is None and len(windows_seen) < 400:
                    windows_seen += game_windows(server)
                    time.sleep(0.01)
                status = game.wait(10)
                self.assert_failed_cleanly(status, game.error_text().splitlines(), game.cores(),
                                           what)
                self.assertIn("font", game.error_text())
                self.assertEqual(windows_seen + game_windows(server), [], f"{what}: a window")

    def game_without_window(self, server, extra_env):
        game = Game(server, extra_env, wait=False)
        self.addCleanup(game.stop)
        return game


class BrokenAudio(HostileCase):
    def test_a_solve_ends_the_game_whatever_the_sound_device(self):
        folder = self.folder("audio")
        written = os.path.join(folder, "beep.raw")
        cases = {
            # The machine's own devices, none in a test machine (an audio server, if one
            # runs, simply plays the beep).
            "no driver asked for": {"SDL_AUDIODRIVER": None},
            "a driver that does not exist": {"SDL_AUDIODRIVER": "nonexistent"},
            "an ALSA configuration that cannot be read": {
                "SDL_AUDIODRIVER": "alsa",
                "ALSA_CONFIG_PATH": os.path.join(folder, "no-such-asound.conf")},
            "a device that cannot be opened": {
                "SDL_AUDIODRIVER": "disk",
                "SDL_DISKAUDIOFILE": os.path.join(folder, "no-such-folder", "beep.raw")},
            # The same solve with a working device: the beep really is played there.
            "a device that works": {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": written},
        }
        for what, audio in cases.items():
            with self.subTest(what):
                server = self.server()
                env = dict(server.env, **audio)
                env = {name: value for name, value in env.items() if value is not None}
                game = Game(server, env=env)
                self.addCleanup(game.stop)
                self.ready(game)
                game.type(*solve_keys())
                score_box = game.wait_for_box()
                self.close_box(game, score_box, wm=False)
                end_box = game.wait_for_box(other_than=score_box)
                self.close_box(game, end_box, wm=False)
                self.assertEqual(game.wait(5), 0, f"{what}: {game.error_text()!r}")
                # At most one line, the game's own, says there is no sound; nothing from the
                # sound libraries.
                lines = game.error_text().splitlines()
                if what == "a device that works":
                    # Only SDL's notice that the disk driver is a test driver.
                    notice = r"CRITICAL: ( Writing to file \[| ?You are using the SDL disk i/o)"
                    self.assertEqual([line for line in lines if not re.match(notice, line)], [],
                                     what)
                else:
                    self.assertLessEqual(len(lines), 1, f"{what}: {lines}")
                    for line in lines:
                        self.assertRegex(line, r"^swivlet: no sound: \S", what)
                server.stop()
        self.assertGreater(os.path.getsize(written), 0, "the working device played no beep")


class Ending(HostileCase):
    def test_signals_and_the_window_managers_close_end_the_game_at_once(self):
        cases = {
            "SIGTERM": lambda game: game.process.send_signal(signal.SIGTERM),
            "SIGINT": lambda game: game.process.send_signal(signal.SIGINT),
            "the window manager's close (wmctrl)": lambda game: game.server.run(
                ["wmctrl", "-i", "-c", hex(game.window)], check=True),
            "the window manager's close key (Alt+F4)": lambda game: game.server.key("alt+F4"),
        }
        server = self.server(wm=True)
        for what, end in cases.items():
            with self.subTest(what):
                game = self.game(server)
                game.wait_for_focus()
                # openbox closes the window it holds active, which it may mark a little later.
                wait_for(lambda: re.search(rf"0x0*{game.window:x}\b", server.run(
                    ["xprop", "-root", "_NET_ACTIVE_WINDOW"])), 5, "openbox did not activate it")
                start = time.monotonic()
                end(game)
                self.assertEqual(game.wait(1), 0, what)
                self.assert_gone(server, start, what)
                self.assertEqual(game.error_text(), "", what)

    def test_a_signal_while_a_box_is_open_ends_the_game_and_takes_the_box_away(self):
        cases = {"SIGTERM": (signal.SIGTERM, 0), "SIGINT": (signal.SIGINT, 0),
                 "SIGKILL": (signal.SIGKILL, -signal.SIGKILL)}
        server = self.server(wm=True)
        for what, (number, status) in cases.items():
            with self.subTest(what):
                game = self.game(server)
                game.wait_for_focus()
                game.type(ESCAPE)
                game.wait_for_box()
                start = time.monotonic()
                game.process.send_signal(number)
                self.assertEqual(game.wait(1), status, what)
                self.assert_gone(server, start, what)

    def assert_gone(self, server, start, what):
        wait_for(lambda: not game_windows(server), 1, f"{what}: a window of the game stayed")
        self.assertLess(elapsed(start), 1.5, what)


class ServerDeath(HostileCase):
    def test_when_the_display_goes_the_game_ends_at_once(self):
        cases = {
            "the X server is killed": (False, lambda server, game: server.xvfb.kill()),
            "the X server is killed while a box is open": (
                True, lambda server, game: server.xvfb.kill()),
            "the server drops the game (xdotool windowkill)": (
                False, lambda server, game: server.run(
                    ["xdotool", "windowkill", str(game.window)], check=True)),
        }
        for what, (with_box, kill) in cases.items():
            with self.subTest(what):
                server = self.server()
                game = self.game(server)
                if with_box:
                    game.type(ESCAPE)
                    game.wait_for_box()
                start = time.monotonic()
                kill(server, game)
                status = game.wait(1)
                self.assertIsNotNone(status, f"{what}: the game still runs after 1 s")
                self.assertGreater(status, 0, f"{what}: status {status} (negative: a signal)")
                self.assertEqual(game.cores(), [], what)
                self.assertNotEqual(game.error_text().strip(), "", f"{what}: nothing on stderr")
                self.assertLess(elapsed(start), 1.5, what)
                server.stop()


class BoxHammer(HostileCase):
    """Every box of the game is followed by its end, so a key that got through would show as
    a change of the window while a box is open, a box of the wrong kind, or a wrong end."""

    def test_keys_on_the_score_and_end_boxes_reach_nothing_and_return_still_closes_them(self):
        for wm in (False, True):
            with self.subTest("openbox" if wm else "no window manager"):
                server = self.server(wm=wm)
                game = self.game(server)
                self.ready(game)
                game.type(*solve_keys())
                score_box = game.wait_for_box()
                self.hammer(game, score_box, wm)
                self.close_box(game, score_box, wm)
                end_box = game.wait_for_box(other_than=score_box)
                self.hammer(game, end_box, wm)
                self.close_box(game, end_box, wm)
                self.assertEqual(game.wait(5), 0, game.error_text())
                self.assertNotIn("swivlet:", game.error_text())

    def test_keys_on_the_farewell_box_reach_nothing_and_return_still_closes_it(self):
        for wm in (False, True):
            with self.subTest("openbox" if wm else "no window manager"):
                server = self.server(wm=wm)
                game = self.game(server)
                self.ready(game)
                game.type(ESCAPE)
                box = game.wait_for_box()
                self.hammer(game, box, wm)
                start = time.monotonic()
                self.close_box(game, box, wm)
                self.assertEqual(game.wait(1), 0, game.error_text())
                wait_for(lambda: not game_windows(server), 1, "a window of the game stayed")
                self.assertLess(elapsed(start), 1.5)

    def hammer(self, game, box, wm):
        """Types every game key while the box is open. The box takes the focus, with or
        without a window manager, and lies over the game's window: every key but Escape
        (which closes a box) goes to the box, and all of them straight into the game's
        window. Neither the window nor the box may change."""
        game.wait_for_focus(box[0])
        before = game.pixels()
        game.type(*[key for key in HAMMER if key != ESCAPE], delay_ms=5)
        game.server.key(*[KEYSYMS[key] for key in HAMMER], window=game.window, delay_ms=5)
        time.sleep(0.2)
        self.assertTrue(game.pixels() == before, "a key reached the game's window")
        self.assertEqual(game.boxes(), [box], "the box did not stay open alone")


if __name__ == "__main__":
    unittest.main()
