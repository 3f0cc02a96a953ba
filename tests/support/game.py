"""Real-window test support: the built game, its headless tools, and a test case that runs
the game on a private X server and compares its window with the headless rendering."""

import functools
import os
import re
import signal
import subprocess
import tempfile
import time
import unittest

from support.xsession import XServer, read_ppm, wait_for, write_ppm

GAME = os.environ.get("SWIVLET", "build/swivlet")
RENDER_WINDOW = os.environ.get("SWIVLET_RENDER_WINDOW", "build/tools/swivlet_render_window")
PRINT_BOARD = os.environ.get("SWIVLET_PRINT_BOARD", "build/tests/swivlet_print_board")

WINDOW_WIDTH, WINDOW_HEIGHT = 179, 98  # at scale 1, the border included

# Virtual-key codes of the game's keys.
ESCAPE, F1, F5 = 27, 112, 116
SKIN1, SKIN2, SKIN3, SKIN4 = 49, 50, 51, 52
DOWN, LEFT, CLOCKWISE, RIGHT, COUNTERCLOCKWISE, UP = 98, 100, 101, 102, 103, 104

# What xdotool types for each code. The keypad keys go by their Num-Lock-off names: with
# Num Lock on the game reads them as keypad digits (xdotool would toggle Num Lock around
# KP_2 and the like).
KEYSYMS = {
    ESCAPE: "Escape", F1: "F1", F5: "F5",
    SKIN1: "1", SKIN2: "2", SKIN3: "3", SKIN4: "4",
    DOWN: "KP_Down", LEFT: "KP_Left", CLOCKWISE: "KP_Begin", RIGHT: "KP_Right",
    COUNTERCLOCKWISE: "KP_Home", UP: "KP_Up",
}

# The arrow layout (swivlet --keys arrows): the keys that send the keypad's codes.
ARROW_KEYSYMS = {
    DOWN: "Down", LEFT: "Left", CLOCKWISE: "Return", RIGHT: "Right",
    COUNTERCLOCKWISE: "Shift_R", UP: "Up",
}

# No sound device in the tests unless a test asks for one (the disk driver).
QUIET = {"SDL_AUDIODRIVER": "dummy"}


def key_arguments(keys):
    """The render tool's arguments for `keys`: key codes, or (code, milliseconds to advance
    after it) pairs."""
    return [f"{key[0]}@{key[1]}" if isinstance(key, tuple) else str(key) for key in keys]


@functools.lru_cache(maxsize=None)
def headless(keys=(), scale=1):
    """The game run headless: (window pixels, stdout of the render tool) after `keys`, a tuple
    of key codes or (code, milliseconds to advance after it) pairs."""
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "window.ppm")
        result = subprocess.run([RENDER_WINDOW, path, "--ppm", "--scale", str(scale)] +
                                key_arguments(keys), capture_output=True, text=True, timeout=60)
        if result.returncode != 0:
            raise RuntimeError(f"{RENDER_WINDOW} failed: {result.stderr}")
        return read_ppm(path), result.stdout


def rendering(keys=(), scale=1):
    return headless(tuple(keys), scale)[0]


def box_rendering(keys, number, scale=1, titled=False):
    """The number-th box (from 1) the headless game shows after `keys`, as (rows of pixels,
    (x, y, w, h) of its OK button); `titled`: with the title line and frame the box draws
    itself where no window manager does (and in the page)."""
    options = ["--box", str(number), "--scale", str(scale)] + (["--titled"] if titled else [])
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "box.ppm")
        result = subprocess.run([RENDER_WINDOW, path, "--ppm"] + options + key_arguments(keys),
                                capture_output=True, text=True, timeout=60)
        if result.returncode != 0:
            raise RuntimeError(f"{RENDER_WINDOW} failed: {result.stderr}")
        ok = re.search(r"^ok: (\d+) (\d+) (\d+) (\d+)$", result.stdout, re.MULTILINE)
        return read_ppm(path), tuple(int(value) for value in ok.groups())


def start_board():
    """The board a new game shows, positions 1 … 9, as the built game makes it."""
    result = subprocess.run([PRINT_BOARD], capture_output=True, text=True, check=True,
                            timeout=60)
    return tuple(int(value) for value in result.stdout.split())


def single(found):
    """The one item of a list, or None."""
    return found[0] if len(found) == 1 else None


class Game:
    """The game running in a window of an X server."""

    def __init__(self, server, extra_env=None, scale=1, arguments=()):
        self.server = server
        self.process = server.start(GAME, dict(QUIET, **(extra_env or {})), arguments)
        try:
            window = server.wait_for_window("Swivlet", width=WINDOW_WIDTH * scale,
                                            pid=self.process.pid)
        except AssertionError:
            named = [w[1:] for w in server.windows() if w[1] == "Swivlet"]
            self.process.kill()
            errors = self.process.communicate()[1]
            raise AssertionError(f"no {WINDOW_WIDTH * scale} pixels wide game window; windows "
                                 f"named Swivlet: {named}; the game wrote {errors!r}") from None
        self.window, _, self.width, self.height, self.x, self.y = window

    def pixels(self):
        return self.server.crop(self.x, self.y, self.width, self.height)

    def type(self, *codes, layout=None):
        """Types the keys of these codes: the keypad's, or those of another layout (a map
        from code to key name, such as ARROW_KEYSYMS)."""
        names = KEYSYMS if layout is None else layout
        self.server.key(*[names[code] for code in codes])

    def boxes(self):
        """The open boxes as (id, width, height): a window manager moves a box after it
        appears, so places are left out."""
        return [(box[0], box[2], box[3]) for box in self.server.boxes(self.window)]

    def close_score_box_then_end_box(self, score_box):
        """Closes the score box with Return, then the end box that follows it. The X server
        gives the next box the same window id; its size tells it apart: the end text is far
        longer than "You got N points!", and so is its box."""
        self.server.key("Return")
        end_box = wait_for(lambda: single([box for box in self.boxes()
                                           if box[1] > score_box[1]]),
                           5, "no wider box (the end box) followed the score box")
        self.wait_for_focus(end_box[0])
        self.server.key("Return")

    def wait_for_focus(self, window=None):
        window = self.window if window is None else window
        wait_for(lambda: self.server.focused() == window, 10,
                 lambda: f"window {window} took no focus; {self.state()}")

    def state(self):
        """Whether the game still runs, and if not what it said: a wait that fails tells a
        game that ended from a window that did not do what was waited for."""
        status = self.process.poll()
        if status is None:
            return f"the game still runs; the focus is on {self.server.focused()}"
        return f"the game ended, status {status}, saying {self.process.stderr.read()!r}"

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        for stream in (self.process.stdout, self.process.stderr):
            stream.close()


class GameTestCase(unittest.TestCase):
    """A test that starts X servers and games of its own, all stopped when it ends."""

    def start_server(self, **options):
        server = XServer(**options)
        self.addCleanup(server.stop)
        return server

    def start_game(self, server, extra_env=None, scale=1, arguments=()):
        game = Game(server, extra_env, scale, arguments)
        self.addCleanup(game.stop)
        return game

    def turn_num_lock(self, game, on):
        game.wait_for_focus()
        if game.server.num_lock() != on:
            game.server.key("Num_Lock")
        wait_for(lambda: game.server.num_lock() == on, 5, f"Num Lock did not turn {on}")

    def assert_window_becomes(self, game, expected, what, timeout=5):
        """Waits until the window's pixels equal `expected` exactly; on timeout fails with
        where they differ and keeps both pictures as PPM files."""
        latest = []

        def same():
            latest[:] = [game.pixels()]
            return latest[0] == expected
        try:
            wait_for(same, timeout, "")
        except AssertionError:
            self.fail(f"{what}: {describe_difference(latest[0], expected)}")

    def assert_window_stays(self, game, expected, what, seconds=0.5):
        """Checks for `seconds` that the window's pixels keep equal to `expected`."""
        assert_pixels_stay(self, game.pixels, expected, what, seconds)

    def assert_boxes_stay(self, game, expected, what, seconds=0.3):
        """Checks for `seconds` that the game's open boxes stay those of `expected`."""
        deadline = time.monotonic() + seconds
        while True:
            self.assertEqual(game.boxes(), expected, what)
            if time.monotonic() >= deadline:
                return
            time.sleep(0.05)


def assert_pixels_stay(case, read, expected, what, seconds):
    """Fails `case` as soon as the pixels `read()` gives differ from `expected`, looking
    every 50 ms for `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        actual = read()
        if actual != expected:
            case.fail(f"{what}: {describe_difference(actual, expected)}")
        if time.monotonic() >= deadline:
            return
        time.sleep(0.05)


def describe_difference(actual, expected):
    """Where two pictures differ, with both kept as PPM files for a look."""
    if len(actual) != len(expected) or len(actual[0]) != len(expected[0]):
        return (f"the window is {len(actual[0])} x {len(actual)}, "
                f"the rendering {len(expected[0])} x {len(expected)}")
    differing = [(x, y, row[x], expected[y][x]) for y, row in enumerate(actual)
                 for x in range(len(row)) if row[x] != expected[y][x]]
    folder = tempfile.mkdtemp(prefix="swivlet-e2e-")
    write_ppm(os.path.join(folder, "window.ppm"), actual)
    write_ppm(os.path.join(folder, "rendering.ppm"), expected)
    first = ", ".join(f"({x},{y}) {a:06x} not {e:06x}" for x, y, a, e in differing[:5])
    return f"{len(differing)} pixels differ, first {first}; pictures in {folder}"
