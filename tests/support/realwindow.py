"""Reliability tests' support in a real window: the game as a process, its boxes and memory,
the headless tools, and a model of the board that follows the keys the tests send.

Builds on support.xsession (private X servers, windows, keys, screenshots). The game's
output goes to files, not pipes: a test must never block on a pipe that some stray process
still holds. Standard library only.
"""

import os
import random
import re
import shutil
import signal
import subprocess
import tempfile
import time

# The game, its tools, its keys and the quiet sound driver are the real-window tests' own;
# the reliability suites take them from here too.
from support.game import (CLOCKWISE, COUNTERCLOCKWISE, DOWN, ESCAPE, F1, F5, GAME, KEYSYMS, LEFT,
                          PRINT_BOARD, QUIET, RENDER_WINDOW, RIGHT, SKIN1, SKIN2, SKIN3, SKIN4, UP,
                          WINDOW_WIDTH, start_board)
from support.xsession import BOX_TITLE, XServer, read_ppm, wait_for

SOLVE_KEYS = os.environ.get("SWIVLET_SOLVE_KEYS", "build/tests/reliability/swivlet_solve_keys")
# Set by CMake in a build under the sanitizers, which take far more memory and time.
SANITIZED = os.environ.get("SWIVLET_SANITIZED") == "1"

SKINS = (SKIN1, SKIN2, SKIN3, SKIN4)


class Game:
    """The game running on an X server, its output in files."""

    def __init__(self, server, extra_env=None, wait=True, env=None):
        self.server = server
        self.folder = tempfile.mkdtemp(prefix="swivlet-reliability-")
        self.stdout = open(os.path.join(self.folder, "stdout"), "w+")
        self.stderr = open(os.path.join(self.folder, "stderr"), "w+")
        if env is None:
            env = dict(server.env, **QUIET)
        env.update(extra_env or {})
        self.process = subprocess.Popen([GAME], env=env, cwd=self.folder,
                                        stdin=subprocess.DEVNULL, stdout=self.stdout,
                                        stderr=self.stderr)
        self.said = ""
        self.window = None
        if wait:
            try:
                found = server.wait_for_window("Swivlet", width=WINDOW_WIDTH)
            except AssertionError:
                said = self.error_text()
                self.stop()
                raise AssertionError(f"no game window; stderr: {said!r}")
            self.window, _, self.width, self.height, self.x, self.y = found

    @property
    def pid(self):
        return self.process.pid

    def error_text(self):
        """What the game wrote on stderr; after stop(), what it had written by then."""
        if self.stderr.closed:
            return self.said
        self.stderr.flush()
        self.stderr.seek(0)
        return self.stderr.read()

    def cores(self):
        """Core files the game left in its working folder."""
        return [name for name in os.listdir(self.folder) if name.startswith("core")]

    def pixels(self):
        return self.server.crop(self.x, self.y, self.width, self.height)

    def type(self, *codes, delay_ms=30):
        self.server.key(*[KEYSYMS[code] for code in codes], delay_ms=delay_ms)

    def boxes(self):
        """The message boxes open over the game's window, as (id, width, height). (A window
        manager moves a box once it is up, so its place tells nothing.)"""
        return [(box[0], box[2], box[3]) for box in self.server.boxes(self.window)]

    def wait_for_box(self, timeout=10, other_than=None):
        """The one box that opens, once `other_than` (a box shown before) has gone. SDL may
        give the next box the window id of the last, so a box is known by its size too."""
        def one():
            boxes = [box for box in self.boxes() if box != other_than]
            return boxes[0] if len(boxes) == 1 else None
        return wait_for(one, timeout, "no message box opened")

    def wait_for_focus(self, window=None, timeout=10):
        window = self.window if window is None else window
        def state():
            status = self.process.poll()
            if status is None:
                return f"the game still runs; the focus is on {self.server.focused()}"
            return f"the game ended, status {status}, saying {self.error_text()!r}"
        wait_for(lambda: self.server.run(["xdotool", "getwindowfocus"]).strip() == str(window),
                 timeout, lambda: f"window {window} took no focus; {state()}")

    def num_lock_on(self):
        """Turns the server's Num Lock on, typing Num_Lock while the game has focus."""
        if not self.server.num_lock():
            self.server.key("Num_Lock")
        wait_for(self.server.num_lock, 5, "Num Lock did not turn on")

    def resident_kb(self):
        with open(f"/proc/{self.pid}/status") as status:
            return int(re.search(r"VmRSS:\s+(\d+) kB", status.read()).group(1))

    def wait(self, timeout):
        """The exit status (negative: the signal), or None when it is still running then."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            if self.wait(5) is None:
                self.process.kill()
                self.process.wait()
        if not self.stderr.closed:
            self.said = self.error_text()
        for stream in (self.stdout, self.stderr):
            stream.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def game_windows(server):
    """The windows on the server named like the game's window and its boxes."""
    return [window for window in server.windows() if window[1] == BOX_TITLE]


def solve_keys():
    """The key codes that solve a new game's board, frame at home."""
    result = subprocess.run([SOLVE_KEYS], capture_output=True, text=True, check=True, timeout=60)
    return [int(code) for code in result.stdout.split()]


def rendering(codes):
    """The window as the headless game draws it after the key codes."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "window.ppm")
        subprocess.run([RENDER_WINDOW, path, "--ppm"] + [str(code) for code in codes],
                       check=True, capture_output=True, timeout=120)
        return read_ppm(path)


class RandomSource:
    """The game's random source: std::mt19937 with its default seed 5489; each value is the
    top 24 bits of the next output times 2^-24. Python's own Mersenne Twister gives the same
    outputs once its state is set as std::mt19937 seeds itself."""

    def __init__(self):
        state = [5489]
        for i in range(1, 624):
            previous = state[-1]
            state.append((1812433253 * (previous ^ (previous >> 30)) + i) & 0xFFFFFFFF)
        self.engine = random.Random()
        self.engine.setstate((3, tuple(state) + (624,), None))

    def draw(self):
        """One draw of the scramble, 1 … 5: floor(r * 5 + 1), exactly, in integers."""
        return ((self.engine.getrandbits(32) >> 8) * 5 >> 24) + 1


class BoardModel:
    """The board, the frame's quadrant and the random source, as the game's keys move them."""

    SOLVED = (1, 2, 3, 4, 5, 6, 7, 8, 9)

    def __init__(self):
        self.random = RandomSource()
        self.board = self.SOLVED
        self.quadrant = 1
        self.scramble()

    def scramble(self):
        self.quadrant = 1
        for _ in range(20):
            drawn = self.random.draw()
            if drawn <= 4:
                self.board = turned(self.board, drawn, clockwise=False)

    def after(self, code):
        """The board the key would leave (a scramble is not drawn: see `press`)."""
        if code in (CLOCKWISE, COUNTERCLOCKWISE):
            return turned(self.board, self.quadrant, code == CLOCKWISE)
        return self.board

    def scramble_result(self):
        """The board F1 would leave, without using up the draws."""
        saved = (self.random.engine.getstate(), self.board, self.quadrant)
        self.scramble()
        board = self.board
        state, self.board, self.quadrant = saved
        self.random.engine.setstate(state)
        return board

    def press(self, code):
        if code == F1:
            self.scramble()
        elif code in (CLOCKWISE, COUNTERCLOCKWISE):
            self.board = self.after(code)
        elif code in (DOWN, UP, LEFT, RIGHT):
            row, column = divmod(self.quadrant - 1, 2)
            row = {DOWN: 1, UP: 0}.get(code, row)
            column = {RIGHT: 1, LEFT: 0}.get(code, column)
            self.quadrant = 1 + 2 * row + column


def turned(board, quadrant, clockwise):
    """A quarter turn of the quadrant's four values (quadrants 1 2 over 3 4)."""
    top_left = (0, 1, 3, 4)[quadrant - 1]
    ring = (top_left, top_left + 1, top_left + 4, top_left + 3)  # clockwise order
    after = list(board)
    for i, position in enumerate(ring):
        after[ring[(i + 1) % 4 if clockwise else (i + 3) % 4]] = board[position]
    return tuple(after)


def free_display():
    """A display number no X server uses here."""
    for number in range(4000, 5000):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and \
                not os.path.exists(f"/tmp/.X{number}-lock"):
            return f":{number}"
    raise RuntimeError("no free display number")


def elapsed(start):
    return time.monotonic() - start




# How often the game's process wakes, and its clock under real stops of the process: when
# its loop wakes, and the score its score box shows.

def scheduled_runs(pid):
    """How many times the process's threads have been put on a CPU so far."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/schedstat") as schedstat:
            total += int(schedstat.read().split()[2])
    return total


def thread_runs(pid):
    """How many times the process's main thread (its event loop) has been put on a CPU."""
    with open(f"/proc/{pid}/task/{pid}/schedstat") as schedstat:
        return int(schedstat.read().split()[2])


def loop_wakeups(pid, seconds, every=0.002):
    """The times (time.monotonic()) at which the game's loop woke while watched for `seconds`:
    the first poll that saw its main thread's count of runs go up."""
    times, last = [], thread_runs(pid)
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        time.sleep(every)
        runs = thread_runs(pid)
        if runs != last:
            times.append(time.monotonic())
            last = runs
    return times


def score_box_points(crop, fewest, most, keys):
    """The score a score box shows, read as the headless game draws it (with its title line,
    as where no window manager runs): among the games whose end tick comes `fewest` to
    `most` 10 ms slots after the start, the middle first, the one whose score box equals
    `crop` pixel for pixel; `keys` solve the board. None when none does."""
    middle = (fewest + most) // 2
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "box.ppm")
        for slots in sorted(range(fewest, most + 1), key=lambda s: (abs(s - middle), s)):
            # A key that changes nothing (the picture shown already), the clock moved on, the
            # solve at once: its check comes 10 ms later and the end tick 10 ms after that.
            timed = [f"{SKINS[0]}@{(slots - 2) * 10}"] + [str(k) for k in keys[:-1]] + \
                [f"{keys[-1]}@100"]
            result = subprocess.run([RENDER_WINDOW, path, "--ppm", "--box", "1", "--titled"] +
                                    timed, check=True, capture_output=True, text=True, timeout=60)
            score = int(re.search(r"^message: You got (-?\d+) points!$", result.stdout,
                                  re.MULTILINE).group(1))
            if score != 5000 - 2 * slots:
                raise AssertionError(f"the headless game scored {score} after {slots} slots")
            if read_ppm(path) == crop:
                return score
    return None
