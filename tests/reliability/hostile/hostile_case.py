"""What the hostile-environment tests share: the test library the game can be started with,
the environments and runs every area uses, and the cases' base classes. The areas are the
files beside this one; run one group with: <area>_test.py NoDisplay (the class's name)."""

import os
import shutil
import struct
import subprocess
import tempfile
import time
import unittest

from support.realwindow import GAME, QUIET, SANITIZED, Game, XServer, elapsed

# The test library the game can be started with (LD_PRELOAD): see hostile_preload.cpp.
PRELOAD = os.environ.get("SWIVLET_HOSTILE_PRELOAD",
                         "build/tests/reliability/libswivlet_hostile_preload.so")


# A window manager that maps each frame some milliseconds after its window: late_frame_wm.cpp.
LATE_FRAME_WM = os.environ.get("SWIVLET_LATE_FRAME_WM",
                               "build/tests/reliability/swivlet_late_frame_wm")


# Another client's doings to the game's windows: x_poke.cpp.
X_POKE = os.environ.get("SWIVLET_X_POKE", "build/tests/reliability/swivlet_x_poke")


WINDOW_HEIGHT = 98


def preloaded(env, **settings):
    """The environment with the test library loaded into the game, set as asked."""
    env = dict(env, LD_PRELOAD=PRELOAD, **settings)
    if SANITIZED:  # AddressSanitizer wants to come first, and this library is not built with it
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    return env


def poke(action, window, server):
    """Has another client do this to the window (x_poke.cpp)."""
    subprocess.run([X_POKE, action, str(window)], env=server.env, check=True,
                   capture_output=True, timeout=30)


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
