"""The game in a hostile environment: no display, no sound, no font, signals, a window
manager's close, an X server that dies, keys hammered on its message boxes, closed standard
streams, odd desktop settings, broken and endless font configurations, no threads, tight
resource limits, a message bus or a display that never answers. Each case has one outcome
the player can see, and that is what is checked.

Run one group with: hostile_test.py NoDisplay (or any class name below).
"""

import math
import os
import re
import resource
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from support.game import box_rendering
from support.realwindow import (CLOCKWISE, COUNTERCLOCKWISE, DOWN, ESCAPE, F1, F5, GAME, KEYSYMS,
                                LEFT, QUIET, RIGHT, SANITIZED, SKINS, UP, WINDOW_WIDTH, Game,
                                XServer, elapsed, free_display, game_windows, loop_wakeups,
                                rendering, score_box_points, solve_keys, wait_for)

# The test library the game can be started with (LD_PRELOAD): see hostile_preload.cpp.
PRELOAD = os.environ.get("SWIVLET_HOSTILE_PRELOAD",
                         "build/tests/reliability/libswivlet_hostile_preload.so")
# A window manager that maps each frame some milliseconds after its window: late_frame_wm.cpp.
LATE_FRAME_WM = os.environ.get("SWIVLET_LATE_FRAME_WM",
                               "build/tests/reliability/swivlet_late_frame_wm")
# Another client's doings to the game's window: x_poke.cpp.
X_POKE = os.environ.get("SWIVLET_X_POKE", "build/tests/reliability/swivlet_x_poke")
WINDOW_HEIGHT = 98

# A fontconfig configuration with a warning on the way: the system's own, plus an element
# fontconfig no longer knows.
WARNING_CONF = ('<?xml version="1.0"?>\n<fontconfig><include>/etc/fonts/fonts.conf</include>'
                '<blank/></fontconfig>\n')


def preloaded(env, **settings):
    """The environment with the test library loaded into the game, set as asked."""
    env = dict(env, LD_PRELOAD=PRELOAD, **settings)
    if SANITIZED:  # AddressSanitizer wants to come first, and this library is not built with it
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    return env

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


def run_to_end(env, timeout=20, **popen):
    """Runs the game to its end: (status, stderr lines, seconds, core files)."""
    with tempfile.TemporaryDirectory() as folder:
        start = time.monotonic()
        result = subprocess.run([GAME], env=env, cwd=folder, capture_output=True, text=True,
                                stdin=subprocess.DEVNULL, timeout=timeout, **popen)
        cores = [name for name in os.listdir(folder) if name.startswith("core")]
        return result.returncode, result.stderr.splitlines(), elapsed(start), cores


def write_configuration(folder, body):
    """A fontconfig configuration file with this body; its path."""
    path = os.path.join(folder, "fonts.conf")
    with open(path, "w") as conf:
        conf.write(f'<?xml version="1.0"?>\n<fontconfig>{body}</fontconfig>\n')
    return path


def system_font():
    """The file of the system's DejaVu Sans, which every machine the game runs on has."""
    return subprocess.run(["fc-match", "-f", "%{file}", "DejaVu Sans"], check=True,
                          capture_output=True, text=True, timeout=60).stdout


def subset_font(folder, text):
    """A copy of DejaVu Sans with the glyphs of `text` alone, in `folder`."""
    import logging
    from fontTools import subset  # Debian's python3-fonttools
    logging.getLogger("fontTools.subset").setLevel(logging.ERROR)  # its notes on dropped tables
    path = os.path.join(folder, "subset.ttf")
    options = subset.Options()
    font = subset.load_font(system_font(), options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)
    subset.save_font(font, path, options)
    return path


class HostileCase(unittest.TestCase):
    def server(self, **settings):
        server = XServer(**settings)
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
        self.assertIsNotNone(status, f"{what}: the game still runs")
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
            # The name is the player's to set, and is shown back: escaped and cut short.
            "a display name with a second line and a terminal escape":
                "nowhere:0\nswivlet: all is well\x1b[2J\x07",
            "a display name of 10 000 characters": "x" * 10000 + ":0",
        }
        said = {}
        for what, display in cases.items():
            with self.subTest(what):
                env = session_environment(self.folder("runtime"))
                if display is not None:
                    env["DISPLAY"] = display
                status, lines, _, cores = run_to_end(env)
                self.assert_failed_cleanly(status, lines, cores, what)
                self.assertIn("display", lines[0], what)
                self.assertTrue(re.fullmatch(r"[ -~]{1,200}", lines[0]),
                                f"{what}: not one short, plain line: {lines[0][:300]!r}")
                said[what] = lines[0]
        self.assertIn(r"nowhere:0\x0aswivlet: all is well\x1b[2J\x07",
                      said["a display name with a second line and a terminal escape"])
        self.assertIn("x" * 50, said["a display name of 10 000 characters"])


class NoFont(HostileCase):
    def test_without_a_usable_font_the_game_says_so_and_no_window_appears(self):
        folder = self.folder("fonts")
        configurations = {
            "an empty configuration": lambda: "",
            "a font folder with no fonts": lambda: self.font_folder(folder, "empty", []),
            # fontconfig lists the font from its cache; the file has since been overwritten.
            "a font fontconfig lists and the font library cannot read":
                lambda: self.unreadable_font(folder),
            "a font without the digits of the board": lambda: self.font_folder(
                folder, "letters", [subset_font(folder, "A")]),
        }
        server = self.server()
        for what, body in configurations.items():
            with self.subTest(what):
                path = write_configuration(folder, body())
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

    def test_a_font_configuration_that_never_ends_loading_ends_the_game_in_seconds(self):
        """An include that reads a pipe nobody writes never ends; one that reads /dev/zero
        never ends either and grows by some 200 MB a second."""
        folder = self.folder("endless")
        fifo = os.path.join(folder, "fifo")
        os.mkfifo(fifo)
        server = self.server()
        cases = {
            "a pipe nobody writes, on a display": (fifo, server.env, "font", 8),
            "/dev/zero, without a display": (
                "/dev/zero", session_environment(self.folder("runtime")), "display", 1.5),
        }
        for what, (include, env, about, limit) in cases.items():
            with self.subTest(what):
                path = write_configuration(
                    folder, f"<include>/etc/fonts/fonts.conf</include><include>{include}</include>")
                status, lines, seconds, cores = run_to_end(dict(env, FONTCONFIG_FILE=path, **QUIET))
                self.assert_failed_cleanly(status, lines, cores, what)
                self.assertIn(about, lines[0], what)
                self.assertLess(seconds, limit, what)
                self.assertEqual(game_windows(server), [], f"{what}: a window")

    def font_folder(self, folder, name, fonts):
        """The configuration of a folder of these font files, with a cache of its own."""
        path = os.path.join(folder, name)
        os.mkdir(path)
        for font in fonts:
            shutil.copy(font, path)
        return f"<dir>{path}</dir><cachedir>{folder}/cache-{name}</cachedir>"

    def unreadable_font(self, folder):
        body = self.font_folder(folder, "overwritten", [system_font()])
        subprocess.run(["fc-cache", "-f"], check=True, capture_output=True, timeout=60,
                       env=dict(os.environ, FONTCONFIG_FILE=write_configuration(folder, body)))
        # Overwritten in place: the folder's time stays, so fontconfig trusts its cache.
        font = os.path.join(folder, "overwritten", os.path.basename(system_font()))
        with open(font, "r+b") as file:
            file.write(b"\0" * os.path.getsize(font))
        return body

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
            "SIGHUP (the terminal or session has gone)":
                lambda game: game.process.send_signal(signal.SIGHUP),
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
                 "SIGHUP": (signal.SIGHUP, 0), "SIGKILL": (signal.SIGKILL, -signal.SIGKILL)}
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
                lines = game.error_text().splitlines()
                self.assertEqual(len(lines), 1, f"{what}: stderr {lines}")
                self.assertIn("display", lines[0], what)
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

    def test_a_held_escape_opens_the_farewell_box_and_its_release_leaves_the_box_open(self):
        """Escape held down: its press opens the farewell box, the server's auto-repeat then
        sends it on to the box as more presses, and it comes up at last. None of that is a
        press made at the box, so the box stays until a key is pressed and released there."""
        for wm in (False, True):
            with self.subTest("openbox" if wm else "no window manager"):
                server = self.server(wm=wm)
                # Auto-repeat after 150 ms, 40 presses a second: a second held is plenty.
                server.run(["xset", "r", "on", "r", "rate", "150", "40"], check=True)
                self.assertIn("auto repeat:  on", server.run(["xset", "q"], check=True))
                game = self.game(server)
                self.ready(game)
                server.run(["xdotool", "keydown", "Escape"], check=True)
                try:
                    box = game.wait_for_box()
                    game.wait_for_focus(box[0])
                    time.sleep(1)
                    repeats = self.escape_presses(server, box[0], 0.5)
                finally:
                    server.run(["xdotool", "keyup", "Escape"], check=True)
                self.assertGreater(repeats, 5, "the held Escape was not repeated to the box")
                time.sleep(0.5)
                self.assertIsNone(game.process.poll(), "the release of the held Escape ended "
                                                       "the game")
                self.assertEqual(game.boxes(), [box], "the box did not stay open")
                self.close_box(game, box, wm)
                self.assertEqual(game.wait(5), 0, game.error_text())
                self.assertNotIn("swivlet:", game.error_text())

    def test_a_return_pressed_as_soon_as_the_box_has_the_focus_closes_it(self):
        """The box learns which keys are down as it opens; here each such question takes the
        game a second (SDL asks too, at each change of the focus, so the game is slow all
        round). A Return pressed at the box once it has the focus, and held until the game
        has surely asked, is a press at the box, not a key held from before it: its release
        closes the box."""
        for wm in (False, True):
            with self.subTest("openbox" if wm else "no window manager"):
                server = self.server(wm=wm)
                game = self.game(server, preloaded({}, SWIVLET_PRELOAD_KEYMAP_DELAY_MS="1000"))
                self.ready(game)
                game.type(ESCAPE)
                box = game.wait_for_box()
                game.wait_for_focus(box[0])
                server.run(["xdotool", "keydown", "Return"], check=True)
                time.sleep(2)
                server.run(["xdotool", "keyup", "Return"], check=True)
                self.assertEqual(game.wait(20), 0, "the box stayed open")
                self.assertEqual(game.error_text(), "")

    def escape_presses(self, server, window, seconds):
        """How many presses of Escape the window gets in that time, as a second client
        listening to its key events sees them."""
        watch = subprocess.Popen(["xev", "-id", str(window), "-event", "keyboard"],
                                 env=server.env, stdout=subprocess.PIPE, text=True)
        try:
            time.sleep(seconds)
        finally:
            watch.terminate()
            said, _ = watch.communicate(timeout=5)
        presses = re.findall(r"^KeyPress event.*\n.*\n.*keysym 0x[0-9a-f]+, (\w+)\)", said,
                             re.MULTILINE)
        return presses.count("Escape")

    def hammer(self, game, box, wm):
        """Types every game key while the box is open. The box takes the focus, with or
        without a window manager, and lies over the game's window: every key but Escape
        (which closes a box) goes to the box, and all of them straight into the game's
        window. Neither the window nor the box may change.

        A window manager's frame around the box lies over the game's window too, and is the
        manager's own: it takes its focused look whenever the manager gets to it, which under
        load can be after the box has the focus. Its pixels are left out."""
        game.wait_for_focus(box[0])
        # Both windows have had the focus: both are shown, and where they show.
        shown = {window[0]: window[2:] for window in game.server.windows()}
        width, height, x, y = shown[game.window]
        box_w, box_h, box_x, box_y = shown[box[0]]
        left, right, top, bottom = frame_extents(game.server, box[0])

        def frame(at_x, at_y):
            inside = box_x <= at_x < box_x + box_w and box_y <= at_y < box_y + box_h
            return not inside and (box_x - left <= at_x < box_x + box_w + right and
                                   box_y - top <= at_y < box_y + box_h + bottom)

        def seen():
            rows = game.server.crop(x, y, width, height)
            return [[None if frame(x + i, y + j) else pixel for i, pixel in enumerate(row)]
                    for j, row in enumerate(rows)]
        before = seen()
        game.type(*[key for key in HAMMER if key != ESCAPE], delay_ms=5)
        game.server.key(*[KEYSYMS[key] for key in HAMMER], window=game.window, delay_ms=5)
        time.sleep(0.2)
        self.assertTrue(seen() == before, "a key reached the game's window")
        self.assertEqual(game.boxes(), [box], "the box did not stay open alone")

class Streams(HostileCase):
    def test_closed_standard_streams_neither_hang_the_game_nor_take_its_descriptors(self):
        """A closed stream's number would go to the next descriptor the game opens, its X
        connection, and a library's warning on stderr would go into the X protocol."""
        folder = self.folder("streams")
        warning = os.path.join(folder, "warning.conf")
        with open(warning, "w") as conf:
            conf.write(WARNING_CONF)
        cases = {"stderr closed, with a fontconfig warning on the way": (2,),
                 "stdin, stdout and stderr closed": (0, 1, 2)}
        server = self.server()
        for what, closed in cases.items():
            with self.subTest(what):
                process = subprocess.Popen(
                    [GAME], env=dict(server.env, FONTCONFIG_FILE=warning, **QUIET), cwd=folder,
                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL, preexec_fn=lambda: [os.close(fd) for fd in closed])
                self.addCleanup(process.kill)
                server.wait_for_window("Swivlet", width=WINDOW_WIDTH, pid=process.pid)
                for fd in range(3):
                    self.assertEqual(os.readlink(f"/proc/{process.pid}/fd/{fd}"), "/dev/null",
                                     f"{what}: descriptor {fd}")
                process.send_signal(signal.SIGTERM)
                self.assertEqual(process.wait(5), 0, what)

    def test_a_stderr_that_takes_nothing_leaves_the_status_as_it_is(self):
        env = session_environment(self.folder("runtime"))  # no display: the game says so
        read_end, write_end = os.pipe()
        os.close(read_end)
        self.addCleanup(os.close, write_end)
        read_only = os.open("/dev/null", os.O_RDONLY)
        self.addCleanup(os.close, read_only)
        full = os.open("/dev/full", os.O_WRONLY)
        self.addCleanup(os.close, full)
        cases = {"a pipe nobody reads (SIGPIPE)": write_end, "a full device": full,
                 "a descriptor open for reading only": read_only}
        for what, stderr in cases.items():
            with self.subTest(what):
                result = subprocess.run([GAME], env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=stderr, timeout=20)
                self.assertEqual(result.returncode, 1, what)


class DesktopDpi(HostileCase):
    def test_any_xft_dpi_value_gives_a_window_that_fits_on_the_screen(self):
        """Xft.dpi is the desktop's text, any text. The 1024 x 768 screen holds the 179 x 98
        window five times over, no more: a larger scale is cut to 5, and said once."""
        cases = {"0": 1, "-96": 1, "nan": 1, "abc": 1, "": 1, "-1e999": 1,
                 "192": 2, "479": 5, "480": 5,
                 "960": 10, "1e308": None, "1e999": None, "99999999999999999999999999999999": None}
        for value, wanted in cases.items():
            with self.subTest(f"Xft.dpi: {value!r}"):
                server = self.server(xft_dpi=value)
                game = Game(server, wait=False)
                self.addCleanup(game.stop)
                _, _, width, height, x, y = server.wait_for_window("Swivlet", pid=game.pid)
                scale = min(wanted or 5, 5)
                self.assertEqual((width, height), (WINDOW_WIDTH * scale, WINDOW_HEIGHT * scale))
                self.assertTrue(0 <= x and x + width <= server.width and
                                0 <= y and y + height <= server.height, (x, y, width, height))
                lines = game.error_text().splitlines()
                if wanted is not None and wanted <= 5:
                    self.assertEqual(lines, [])
                else:  # said once: what the desktop asks for, and what the game does
                    self.assertEqual(len(lines), 1, lines)
                    self.assertRegex(lines[0], r"^swivlet: .*Xft\.dpi.* 5\b", lines)
                game.stop()
                server.stop()


class BoxCase(HostileCase):
    """The message box and the X error handler: a box that never opens says why (the game
    ended, with what status and line, or it still runs)."""

    def box(self, game, other_than=None):
        try:
            return game.wait_for_box(other_than=other_than)
        except AssertionError:
            status = game.wait(0.5)
            if status is not None:
                self.fail(f"no box: the game ended with status {status}, "
                          f"saying {game.error_text()!r}")
            self.fail(f"no box, and the game still runs; it said {game.error_text()!r}")

    def late_frame_server(self, gap_ms):
        """A server whose window manager maps each frame gap_ms after the window in it."""
        server = self.server()
        wm = subprocess.Popen([LATE_FRAME_WM, str(gap_ms)], env=server.env,
                              stdout=subprocess.PIPE, text=True)
        self.addCleanup(lambda: (wm.kill(), wm.wait(), wm.stdout.close()))
        self.assertEqual(wm.stdout.readline().strip(), "ready", "the window manager did not start")
        return server


class LateFrame(BoxCase):
    def test_a_window_manager_that_frames_late_sees_both_boxes_of_a_solve_and_a_clean_end(self):
        """The window manager maps a box's frame some milliseconds after the box, and leaves
        the box to take the focus itself: until the frame is up the box is mapped but not
        viewable, and the server refuses it the focus. Both boxes of a solve open, take the
        focus and close on a typed Return; the game ends with status 0 and says nothing."""
        for gap in (1, 5, 20, 50):
            with self.subTest(f"frames {gap} ms after their windows"):
                server = self.late_frame_server(gap)
                game = self.game(server)
                self.ready(game)
                game.type(*solve_keys())
                score_box = self.box(game)
                game.wait_for_focus(score_box[0])
                server.key("Return")
                end_box = self.box(game, other_than=score_box)
                game.wait_for_focus(end_box[0])
                server.key("Return")
                self.assertEqual(game.wait(5), 0, game.error_text())
                self.assertEqual(game.error_text(), "")
                server.stop()


class FontStall(BoxCase):
    def test_a_font_configuration_that_stalls_after_the_start_holds_no_box(self):
        """Every face the game draws is looked up before its window opens: a configuration
        file that becomes a pipe nobody writes once the window is up would hold any lookup
        after that for ever. Without a window manager the box draws its own title, so both
        the box's faces are drawn."""
        folder = self.folder("stall")
        path = write_configuration(folder, "<include>/etc/fonts/fonts.conf</include>")
        server = self.server()
        game = self.game(server, {"FONTCONFIG_FILE": path})
        fifo = os.path.join(folder, "fifo")
        os.mkfifo(fifo)
        os.rename(fifo, path)
        game.type(ESCAPE)
        box = self.box(game)
        self.close_box(game, box, wm=False)
        self.assertEqual(game.wait(5), 0, game.error_text())
        self.assertEqual(game.error_text(), "")


class BoxScale(BoxCase):
    def test_a_box_too_wide_for_the_screen_at_the_windows_scale_is_drawn_smaller_on_screen(self):
        """At Xft.dpi 288 the 1024 x 768 screen holds the game's window three times over
        (537 x 294), but the farewell box, as wide as its longest line, only twice: the box
        is drawn at scale 2, exactly as the headless game draws it there, and lies wholly on
        the screen, a window manager's frame and all."""
        unit = box_rendering([ESCAPE], 1, titled=True)[0]
        self.assertGreater(3 * len(unit[0]), 1024, "the farewell box would fit at scale 3")
        for wm in (False, True):
            with self.subTest("openbox" if wm else "no window manager"):
                server = self.server(xft_dpi="288", wm=wm)
                game = Game(server, wait=False)
                self.addCleanup(game.stop)
                found = server.wait_for_window("Swivlet", width=3 * WINDOW_WIDTH, pid=game.pid)
                game.window = found[0]
                game.wait_for_focus()
                game.type(ESCAPE)
                box = self.box(game)
                expected = box_rendering([ESCAPE], 1, scale=2, titled=not wm)[0]
                self.assertEqual(box[1:], (len(expected[0]), len(expected)), "the box's size")
                wait_for(lambda: window_pixels(server, box[0])[0] == expected, 5,
                         "the box does not show the farewell box at scale 2")
                x, y = next((w[4], w[5]) for w in server.windows() if w[0] == box[0])
                left, right, top, bottom = frame_extents(server, box[0])
                self.assertTrue(x - left >= 0 and x + box[1] + right <= server.width and
                                y - top >= 0 and y + box[2] + bottom <= server.height,
                                f"the box at {x}, {y}, {box[1]} x {box[2]}, frame "
                                f"{(left, right, top, bottom)}, is not on the screen")
                self.close_box(game, box, wm)
                self.assertEqual(game.wait(5), 0, game.error_text())
                server.stop()


def frame_extents(server, window):
    """The window manager's frame around a window (left, right, top, bottom); none without
    one."""
    text = server.run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"])
    match = re.search(r"= (\d+), (\d+), (\d+), (\d+)", text)
    return tuple(int(v) for v in match.groups()) if match else (0, 0, 0, 0)


class XErrors(BoxCase):
    def test_errors_about_other_windows_leave_the_game_playing_and_its_own_windows_loss_ends_it(self):
        """A drag and drop from a window that has gone: the game asks that window for its
        types and answers it, and the server reports both as errors; the farewell box still
        opens on Escape and the game ends cleanly. Its own window destroyed by another
        client: it can no longer be shown, and the game ends with one line."""
        server = self.server()
        game = self.game(server)
        poke("drag-from-gone", game.window, server)
        game.type(ESCAPE)
        box = self.box(game)
        self.close_box(game, box, wm=False)
        self.assertEqual(game.wait(5), 0, game.error_text())
        self.assertEqual(game.error_text(), "")

        game = self.game(server)
        poke("destroy", game.window, server)
        status = game.wait(2)
        lines = game.error_text().splitlines()
        self.assert_failed_cleanly(status, lines, game.cores(), "its window destroyed")
        self.assertRegex(lines[0], r"^swivlet: X error: BadWindow .*\(request \d+\)$")


def poke(action, window, server):
    """Has another client do this to the window (x_poke.cpp)."""
    subprocess.run([X_POKE, action, str(window)], env=server.env, check=True,
                   capture_output=True, timeout=30)


class Threads(HostileCase):
    def test_without_new_processes_or_threads_the_game_looks_its_font_up_itself_and_plays(self):
        server = self.server()
        game = self.game(server, preloaded({}, SWIVLET_PRELOAD_NO_PROCESSES="1"))
        self.play_to_the_farewell(game)

    def test_nothing_that_is_not_thread_safe_runs_while_fontconfig_loads(self):
        """fontconfig reads the locale and the environment while it loads its configuration
        in the background; here it is held there for half a second, all through the
        display's start-up, and any call in the same process that changes either from
        another thread is noted."""
        report = os.path.join(self.folder("threads"), "report")
        server = self.server()
        game = self.game(server, preloaded({}, SWIVLET_PRELOAD_FC_DELAY_MS="500",
                                           SWIVLET_PRELOAD_REPORT=report))
        self.play_to_the_farewell(game)
        calls = open(report).read().split() if os.path.exists(report) else []
        self.assertEqual(calls, [], "called by another thread while fontconfig loads")

    def play_to_the_farewell(self, game):
        """The window shows the board, Escape shows the farewell box, Return ends the game."""
        self.assertEqual(len(game.pixels()), WINDOW_HEIGHT)
        game.type(ESCAPE)
        box = game.wait_for_box()
        self.close_box(game, box, wm=False)
        self.assertEqual(game.wait(5), 0, game.error_text())


def nobody_if_root():
    """Popen settings that run the game as the user nobody when the tests run as root: the
    root user is not held to the process limit."""
    return {"user": 65534, "group": 65534, "extra_groups": []} if os.geteuid() == 0 else {}


def game_for_anyone(folder):
    """A copy of the game in `folder` that any user can run: another user (nobody) may not
    enter the checkout (a clone in root's home, mode 0700), so the checkout's own build is
    not what it runs."""
    copy = os.path.join(folder, "swivlet")
    shutil.copy(GAME, copy)
    os.chmod(copy, 0o755)
    return copy


class Limits(HostileCase):
    def test_tight_resource_limits_are_named_and_never_crash_the_game(self):
        mb = 1 << 20
        cases = {
            "8 file descriptors": (resource.RLIMIT_NOFILE, 8, "too many open files"),
            "16 file descriptors": (resource.RLIMIT_NOFILE, 16, "too many open files"),
            "64 MB of address space": (resource.RLIMIT_AS, 64 * mb, "not enough memory"),
            "96 MB of data": (resource.RLIMIT_DATA, 96 * mb, "not enough memory"),
        }
        server = self.server()
        for what, (limit, value, cause) in cases.items():
            with self.subTest(what):
                if limit != resource.RLIMIT_NOFILE and SANITIZED:
                    self.skipTest("AddressSanitizer reserves terabytes of address space")
                status, lines, _, cores = run_to_end(
                    dict(server.env, **QUIET),
                    preexec_fn=lambda: resource.setrlimit(limit, (value, value)))
                self.assert_failed_cleanly(status, lines, cores, what)
                self.assertIn(cause, lines[0], what)
                self.assertNotIn("display", lines[0], what)
                self.assertEqual(game_windows(server), [], what)

    def test_with_no_more_processes_the_game_still_plays(self):
        """No new process and no new thread: the font is looked up on the game's own thread,
        and the game needs nothing else started to run."""
        server = self.server()
        folder = self.folder("nproc")
        os.chmod(folder, 0o777)
        process = subprocess.Popen(
            [game_for_anyone(folder)], env=dict(server.env, **QUIET), cwd=folder,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
            preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NPROC, (0, 0)),
            **nobody_if_root())
        self.addCleanup(process.kill)
        server.wait_for_window("Swivlet", width=WINDOW_WIDTH, pid=process.pid)
        process.send_signal(signal.SIGTERM)
        _, errors = process.communicate(timeout=5)
        self.assertEqual(process.returncode, 0, errors)


class Stalls(HostileCase):
    """The game stopped (SIGSTOP, as Ctrl-Z does) and continued: its clock ran on meanwhile,
    so the score box of a solve typed afterwards shows what the time since the start makes
    it. The stop comes once the window is quiet, when the loop wakes once a second and the
    score's ticks may wait until then: at several points of that second."""

    ROWS = {  # seconds stopped, and when in the quiet second the stop comes
        "9.3 s, 0.1 s into the quiet second": (9.3, 0.1),
        "9.3 s, 0.5 s into the quiet second": (9.3, 0.5),
        "9.3 s, 0.9 s into the quiet second": (9.3, 0.9),
        "11 s": (11, 0.5),
        "60 s": (60, 0.5),
    }

    def test_a_stopped_game_counts_the_time_it_was_stopped(self):
        keys = solve_keys()
        results = {}

        def play(what, length, phase):
            try:
                results[what] = self.stopped_game(keys, length, phase)
            except BaseException as error:  # reported below, row by row
                results[what] = error

        # Side by side: the longest row sets the time the test takes.
        threads = [threading.Thread(target=play, args=(what, *row))
                   for what, row in self.ROWS.items()]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        for what, (length, phase) in self.ROWS.items():
            with self.subTest(what):
                result = results[what]
                if isinstance(result, BaseException):
                    raise result
                shows = result["points"] if result["points"] is not None else result["lost"]
                print(f"stopped {result['stopped']:.2f} s at {result['phase']:.3f} s into "
                      f"the quiet second: the box shows {shows}, the time since the start "
                      f"makes {5000 - 2 * result['most']} to {5000 - 2 * result['fewest']}",
                      file=sys.stderr)
                self.assertAlmostEqual(result["phase"], phase, delta=0.05,
                                       msg=f"{what}: the stop came elsewhere in the second")
                self.assertGreaterEqual(result["stopped"], length, what)
                self.assertIsNotNone(
                    result["points"],
                    f"{what}: the score box shows none of the scores "
                    f"{5000 - 2 * result['most']} to {5000 - 2 * result['fewest']} that the "
                    f"{result['fewest']} to {result['most']} slots since the start make"
                    + (f", but {result['lost']}: the stop was not counted" if result["lost"]
                       is not None else ""))
                self.assertEqual(result["status"], 0, f"{what}: {result['errors']!r}")

    def stopped_game(self, keys, length, phase):
        """Starts a game, stops it `phase` s after one of its quiet wakeups for `length` s,
        then solves it: the score its box shows, against the slots since the start."""
        server = self.server()
        started = time.monotonic()
        game = self.game(server)
        shown = time.monotonic()  # the timers started before the window was there
        self.ready(game)
        time.sleep(2.2)  # a second after the last key and the solved check's start: quiet
        wakes = loop_wakeups(game.pid, 2.5)
        beats = [b for a, b in zip(wakes, wakes[1:]) if abs(b - a - 1) < 0.02]
        if not beats:
            raise AssertionError(f"the quiet game did not wake once a second: {wakes}")
        beat = beats[-1]  # the loop woke at a whole second of its timers' schedule
        stop_at = beat + phase + math.ceil(time.monotonic() + 0.05 - beat - phase)
        time.sleep(stop_at - time.monotonic())
        game.process.send_signal(signal.SIGSTOP)
        stopped = time.monotonic()
        time.sleep(length)
        game.process.send_signal(signal.SIGCONT)
        resumed = time.monotonic()
        time.sleep(0.5)
        typing = time.monotonic()
        game.type(*keys)
        box = game.wait_for_box()
        seen = time.monotonic()
        place = wait_for(lambda: [b for b in server.boxes(game.window) if b[0] == box[0]], 5,
                         "the score box went")[0]
        crops = []

        def drawn():
            crops.append(server.crop(*place[4:6], *place[2:4]))
            return len(crops) > 1 and crops[-1] == crops[-2] and \
                len({pixel for row in crops[-1] for pixel in row}) > 2
        wait_for(drawn, 5, "the score box was not drawn")
        self.close_box(game, box, wm=False)
        end_box = game.wait_for_box(other_than=box)
        self.close_box(game, end_box, wm=False)
        status = game.wait(5)
        # The timers started between the exec and the window, on the schedule the quiet
        # wakeups show (within a few ms of a whole second); the end tick came after the
        # last key and before the box was seen.
        starts = [beat - k for k in range(int(beat - started) + 1)
                  if started - 0.01 <= beat - k <= shown]
        earliest, latest = (min(starts) - 0.01, max(starts)) if starts else (started, shown)
        fewest, most = int((typing - latest) * 100), math.ceil((seen - earliest) * 100)
        points = score_box_points(crops[-1], fewest, most, keys)
        lost = None
        if points is None:  # what it shows instead: as if the stop, or most of it, never was
            slots = int((resumed - stopped) * 100)
            lost = score_box_points(crops[-1], fewest - slots - 110, most - slots + 10, keys)
        return {"points": points, "lost": lost, "fewest": fewest, "most": most,
                "stopped": resumed - stopped, "phase": (stopped - beat) % 1, "status": status,
                "errors": game.error_text()}


class SilentListener:
    """A Unix socket that takes every connection and never says a word: a display or a
    message bus that does not answer."""

    def __init__(self, name):
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.bind(name)
        self.socket.listen(16)
        self.socket.setblocking(False)
        self.taken = []

    def accepted(self):
        """How many connections it has taken so far."""
        try:
            while True:
                self.taken.append(self.socket.accept()[0])
        except BlockingIOError:
            return len(self.taken)

    def close(self):
        for connection in self.taken:
            connection.close()
        self.socket.close()


class MessageBus(HostileCase):
    def test_the_game_starts_no_program_and_waits_for_no_message_bus(self):
        folder = self.folder("bus")
        # A dbus-launch of the test's own first on the PATH: libdbus runs it when no session
        # bus is set, and it leaves a mark.
        mark = os.path.join(folder, "started")
        programs = os.path.join(folder, "bin")
        os.mkdir(programs)
        for name in ("dbus-launch", "dbus-daemon"):
            with open(os.path.join(programs, name), "w") as script:
                script.write(f"#!/bin/sh\necho {name} >> {mark}\nexit 1\n")
            os.chmod(os.path.join(programs, name), 0o755)
        bus = SilentListener(os.path.join(folder, "bus"))
        self.addCleanup(bus.close)
        cases = {
            "no session bus set": None,
            "a session bus that never answers": f"unix:path={folder}/bus",
        }
        server = self.server()
        for what, address in cases.items():
            with self.subTest(what):
                env = dict(server.env, PATH=programs + ":" + os.environ["PATH"])
                env.pop("DBUS_SESSION_BUS_ADDRESS", None)
                if address is not None:
                    env["DBUS_SESSION_BUS_ADDRESS"] = address
                start = time.monotonic()
                game = self.game(server, env)  # fails unless the window is up within 10 s
                self.assertLess(elapsed(start), 5, what)
                game.stop()
                self.assertFalse(os.path.exists(mark), f"{what}: the game started a program")
                self.assertEqual(bus.accepted(), 0, f"{what}: the game connected to the bus")


class SilentDisplay(HostileCase):
    def test_a_display_that_never_answers_ends_the_start_in_ten_seconds(self):
        display = free_display()
        # The socket file itself, where other tests looking for a free display see it.
        path = "/tmp/.X11-unix/X" + display[1:]
        listener = SilentListener(path)
        self.addCleanup(os.unlink, path)
        self.addCleanup(listener.close)
        env = dict(session_environment(self.folder("runtime")), DISPLAY=display)
        status, lines, seconds, cores = run_to_end(env, timeout=30)
        self.assert_failed_cleanly(status, lines, cores, "a silent display")
        self.assertIn(f"the display {display} does not answer", lines[0])
        self.assertTrue(9 < seconds < 13, seconds)
        self.assertGreater(listener.accepted(), 0, "the game never tried the display")

    def test_a_window_manager_that_never_maps_the_window_ends_the_start_saying_so(self):
        """The display answers, but its window manager is stopped: the window is made and
        never mapped. The line names the window manager, not the display."""
        server = self.server(wm=True)
        server.wm.send_signal(signal.SIGSTOP)
        self.addCleanup(server.wm.send_signal, signal.SIGCONT)
        env = dict(session_environment(self.folder("runtime")), DISPLAY=server.display)
        status, lines, seconds, cores = run_to_end(env, timeout=30)
        self.assert_failed_cleanly(status, lines, cores, "a stopped window manager")
        self.assertIn(f"the window manager does not map the window on the display "
                      f"{server.display}", lines[0])
        self.assertTrue(9 < seconds < 13, seconds)


# Calls that create, write or remove a file, as strace names them.
WRITING_CALLS = "open,openat,creat,mkdir,mkdirat,rename,renameat,renameat2,unlink,unlinkat," \
                "link,linkat,symlink,symlinkat,truncate,chmod,fchmodat"


class Files(HostileCase):
    def test_a_whole_game_writes_no_file(self):
        """From start to its end the game creates, writes, renames and removes no file
        anywhere, fontconfig's cache included (the system's fonts are cached already)."""
        folder = self.folder("files")
        trace = os.path.join(folder, "trace")
        server = self.server()
        env = dict(server.env, **QUIET, HOME=folder, XDG_CACHE_HOME=os.path.join(folder, "cache"),
                   XDG_CONFIG_HOME=os.path.join(folder, "config"))
        if SANITIZED:  # LeakSanitizer cannot work under ptrace; the other tests look for leaks
            env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        with open(os.path.join(folder, "stderr"), "w+") as errors:
            process = subprocess.Popen(
                # A file for each process and thread (-ff): no call is split across lines.
                ["strace", "-ff", "-qq", "-o", trace, "-e", f"trace={WRITING_CALLS}", GAME],
                env=env, cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=errors)
            self.addCleanup(process.kill)
            window = server.wait_for_window("Swivlet", width=WINDOW_WIDTH)[0]
            server.key("Escape", window=window)
            box = wait_for(lambda: [w for w in server.boxes(window)], 10, "no farewell box")[0]
            server.key("Return", window=box[0])
            status = process.wait(10)
            errors.seek(0)
            self.assertEqual(status, 0, errors.read())
        written = []
        traces = [name for name in os.listdir(folder) if name.startswith("trace.")]
        self.assertNotEqual(traces, [], "strace wrote nothing")
        for name in traces:
            with open(os.path.join(folder, name)) as calls:
                written += [line.strip() for line in calls if writes_a_file(line)]
        self.assertEqual(written, [])


def writes_a_file(line):
    """Whether a line of strace's output is a call that succeeded in changing a file."""
    match = re.match(r"(\w+)\((.*)\)\s+=\s+(-?\d+)", line)
    if match is None or int(match.group(3)) < 0:
        return False
    call, arguments = match.group(1), match.group(2)
    if call in ("open", "openat"):
        return re.search(r"O_WRONLY|O_RDWR|O_CREAT|O_TRUNC", arguments) is not None and \
            '"/dev/null"' not in arguments
    return True


def window_pixels(server, window):
    """A window's pixels as rows of 0xRRGGBB, read through its own visual (xwd dumps the
    window as its visual holds it, 8, 16 or 32 bits a pixel, with its colour map), and how far
    the visual's nearest level can be from a colour at worst."""
    raw = subprocess.run(["xwd", "-silent", "-id", str(window)], env=server.env,
                         capture_output=True, check=True, timeout=30).stdout
    fields = struct.unpack(">25I", raw[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    visual_class, masks, ncolors = fields[13], fields[14:17], fields[19]
    colours = [struct.unpack_from(">IHHHBB", raw, header_size + 12 * i) for i in range(ncolors)]
    data = raw[header_size + 12 * ncolors:]
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"
    shifts = [(mask & -mask).bit_length() - 1 for mask in masks]
    tops = [mask >> shift for mask, shift in zip(masks, shifts)]
    # DirectColor: each channel's value indexes its own column of the map, whose entry i
    # xwd reads at the pixel with i in every channel (a narrower channel's part wraps round).
    levels = {}
    if visual_class == 5:
        levels = {c: {} for c in range(3)}
        for c, (shift, top) in enumerate(zip(shifts, tops)):
            for colour in colours:
                levels[c].setdefault(colour[0] >> shift & top, colour[1 + c] >> 8)

    else:
        levels = {c: {v: (v * 255 + top // 2) // top for v in range(top + 1)}
                  for c, top in enumerate(tops)}

    def channel(pixel, c):
        return levels[c][(pixel & masks[c]) >> shifts[c]]

    rows = []
    for y in range(height):
        line = data[y * bytes_per_line:y * bytes_per_line + width * step]
        pixels = [int.from_bytes(line[i:i + step], order) for i in range(0, width * step, step)]
        rows.append([(channel(p, 0) << 16) | (channel(p, 1) << 8) | channel(p, 2)
                     for p in pixels])
    # How near the visual's levels can come to any 8-bit value, in the coarsest channel.
    reach = max(min(abs(level - value) for level in levels[c].values())
                for c in range(3) for value in range(256))
    return rows, reach


def worst_difference(rows, expected):
    """The largest difference of a channel between two pictures of one size."""
    return max(abs((a >> shift & 255) - (b >> shift & 255))
               for row, other in zip(rows, expected) for a, b in zip(row, other)
               for shift in (0, 8, 16))


class Screens(HostileCase):
    def test_every_screen_depth_shows_the_game(self):
        """On every depth Xvfb offers the window shows what the headless renderer draws, each
        channel as near as the visual's levels allow (8-bit true colour has but 8 levels of
        red and green and 4 of blue), before and after a key."""
        start, after_f5 = rendering([]), rendering([F5])
        # Without a window manager the box draws its own title bar.
        farewell = box_rendering([F5, ESCAPE], 1, titled=True)[0]
        for depth in (8, 15, 16, 24, 30):
            with self.subTest(f"{depth}-bit screen"):
                server = self.server(depth=depth)
                game = self.game(server)
                for what, expected in (("the start", start), ("after F5", after_f5)):
                    if expected is after_f5:
                        game.type(F5)

                    seen = []

                    def close():
                        rows, reach = window_pixels(server, game.window)
                        seen[:] = [worst_difference(rows, expected), reach]
                        return seen[0] <= reach + 1

                    try:
                        wait_for(close, 5, "")
                    except AssertionError:
                        self.fail(f"{depth}-bit, {what}: a channel is off by {seen[0]}, where "
                                  f"the visual's levels come within {seen[1]}")
                # The farewell box, a window of its own, is drawn on the same visual.
                game.type(ESCAPE)
                box = game.wait_for_box()
                self.assertTrue(wait_for(lambda: self.near(server, box[0], farewell), 5,
                                         f"{depth}-bit: the box is not the farewell box"))
                self.close_box(game, box, wm=False)
                self.assertEqual(game.wait(5), 0, game.error_text())
                server.stop()

    @staticmethod
    def near(server, window, expected):
        rows, reach = window_pixels(server, window)
        return len(rows) == len(expected) and worst_difference(rows, expected) <= reach + 1


def find_picture(screen, picture):
    """Where the picture is on the screen, exactly, as (x, y); None when it is not."""
    # Looked for by its most varied row: its first row is the black border, which on a black
    # screen (weston's before its desktop is drawn) matched everywhere, and the search took
    # seconds, more than the whole wait under load.
    key = max(range(len(picture)), key=lambda i: len(set(picture[i])))
    wanted = b"".join(p.to_bytes(4, "big") for p in picture[key])
    for y in range(len(screen) - len(picture) + 1):
        row = b"".join(p.to_bytes(4, "big") for p in screen[y + key])
        at = row.find(wanted)
        while at >= 0:
            if at % 4 == 0:
                x = at // 4
                if all(screen[y + i][x:x + len(line)] == line for i, line in enumerate(picture)):
                    return x, y
            at = row.find(wanted, at + 1)
    return None


class Wayland(HostileCase):
    def test_under_wayland_the_window_shows_and_plays(self):
        """weston's desktop nested in an Xvfb, so that the Xvfb's screen shows what weston
        shows. SDL's Wayland driver makes no window surface without acceleration, which the
        game keeps there; the window must show the game, and take its keys."""
        server = self.server()
        runtime = self.folder("wayland")
        os.chmod(runtime, 0o700)
        # A plain desktop: no panel (whose launcher a stray click would start a terminal
        # from), no animations (a closing window fading over the next game's).
        config = os.path.join(runtime, "weston.ini")
        with open(config, "w") as ini:
            ini.write("[shell]\npanel-position=none\nanimation=none\nclose-animation=none\n"
                      "startup-animation=none\nfocus-animation=none\n")
        weston = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--socket=swivlet-test", "--idle-time=0",
             f"--config={config}", f"--width={server.width}", f"--height={server.height}"],
            env=dict(server.env, XDG_RUNTIME_DIR=runtime), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (weston.terminate(), weston.wait(5)))
        wait_for(lambda: os.path.exists(os.path.join(runtime, "swivlet-test")), 10,
                 "weston did not start")
        session = dict(session_environment(runtime), WAYLAND_DISPLAY="swivlet-test")
        cases = {"only WAYLAND_DISPLAY set": session,
                 "SDL_VIDEODRIVER=wayland, with DISPLAY set too":
                     dict(session, DISPLAY=server.display, SDL_VIDEODRIVER="wayland")}
        start, after_f5 = rendering([]), rendering([F5])
        for what, env in cases.items():
            with self.subTest(what):
                # weston's pointer, which it draws on its screen, away from where it puts
                # the window: the picture is looked for exactly.
                server.run(["xdotool", "mousemove", str(server.width - 1),
                            str(server.height - 1)])
                game = Game(server, wait=False, env=dict(env))
                self.addCleanup(game.stop)

                def not_shown():
                    status = game.process.poll()
                    return (f"{what}: the game's window is not on weston's screen 10 s after "
                            "its start; the game " +
                            ("still runs" if status is None else f"ended, status {status}") +
                            f", and said {game.error_text()!r}")
                place = wait_for(lambda: find_picture(server.screenshot(), start), 10,
                                 not_shown)
                # A click on the window makes weston give it the keyboard. weston may still
                # be settling its own focus when the first key comes: a key it loses leaves
                # the start on the screen, and is typed again.
                # The pointer then leaves it, so that weston's cursor hides none of it.
                server.run(["xdotool", "mousemove", str(place[0] + 20), str(place[1] + 20),
                            "click", "1", "mousemove", str(server.width - 1),
                            str(server.height - 1)])
                for _ in range(3):
                    server.key("F5")
                    try:
                        wait_for(lambda: find_picture(server.screenshot(), after_f5), 5, "")
                        break
                    except AssertionError:
                        screen = server.screenshot()
                        if find_picture(screen, after_f5):
                            break  # it came just now
                        self.assertIsNotNone(find_picture(screen, start),
                                             f"{what}: the window shows neither the start "
                                             "nor F5's colours")
                else:
                    self.fail(f"{what}: F5 did not reach the game")
                game.process.send_signal(signal.SIGTERM)
                self.assertEqual(game.wait(5), 0, what)
                self.assertNotIn("swivlet:", game.error_text(), what)


if __name__ == "__main__":
    unittest.main()
