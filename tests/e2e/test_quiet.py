"""A game the player leaves alone costs next to nothing, and is at once awake again: in a real
window, an idle game wakes at most twice a second, and a solve typed after five quiet
seconds beeps within 20 ms of the solving key and shows the score that the time since the
start makes.

The wakeups are counted by the kernel (/proc/PID/task/*/schedstat: how many times each
thread was put on a CPU). The beep is timed by strace: from the wakeup that brought the
solving key (the main thread's last poll that returned with the X connection readable) to
the game opening its audio device for the beep (SDL's disk driver opens its file then). The
score is read off the score box: its pixels equal the headless drawing of the box for one
score, which must be what the 10 ms slots from the start to the end tick make it.
"""

import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

from support.game import (QUIET, SKIN1, GameTestCase, box_rendering, rendering, single,
                          start_board)
from support.realwindow import scheduled_runs
from support.solver import shortest_solution
from support.xsession import end_status, settled_pixels, wait_for

GAME = os.environ.get("SWIVLET", "build/swivlet")


def clock_now():
    """Seconds since midnight, local time, as strace -tt counts them."""
    now = time.time()
    return seconds_of(time.strftime("%H:%M:%S", time.localtime(now))) + now % 1


def seconds_of(clock):
    """Seconds since midnight of strace's HH:MM:SS.uuuuuu."""
    hours, minutes, seconds = clock.split(":")
    return int(hours) * 3600 + int(minutes) * 60 + float(seconds)


class Traced:
    """The game started under strace, so that its syscalls can be timed afterwards."""

    LINE = re.compile(r"^(\d+) +(\d+:\d+:\d+\.\d+) (.*?)(?: <(\d+\.\d+)>)?$")

    def __init__(self, server, env, trace):
        self.trace = trace
        self.process = subprocess.Popen(
            ["strace", "-f", "-tt", "-T", "-qq", "-o", trace,
             "-e", "trace=execve,poll,ppoll,select,pselect6,openat", GAME],
            env=dict(server.env, **env), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            text=True)

    def lines(self):
        """(thread id, start time in s, call text, duration in s or None) for each line."""
        with open(self.trace) as trace:
            for line in trace:
                match = self.LINE.match(line.rstrip("\n"))
                if match:
                    tid, clock, call, duration = match.groups()
                    yield int(tid), seconds_of(clock), call, \
                        float(duration) if duration else None


def why_no_box(traced, audio, server, window_id, solution):
    """Why no score box came after the solving keys: the game ended early, a key was lost on
    the way (no beep: the board was not solved), or the solve beeped and its box is late."""
    status = traced.process.poll()
    if status is not None:
        return (f"no score box appeared: the game ended early, with status {status}, saying "
                f"{traced.process.stderr.read()!r}")
    lines = list(traced.lines())
    if not any(call.startswith("openat(") and audio in call for _, _, call, _ in lines):
        # How far the keys got: the window as the headless game draws it after each first
        # part of the solution.
        window = next((w for w in server.windows() if w[0] == window_id), None)
        shown = server.crop(*window[4:6], *window[2:4]) if window else None
        taken = next((k for k in range(len(solution), -1, -1)
                      if rendering(solution[:k]) == shown), None)
        said = ("no score box appeared, and no beep: the window shows "
                + ("none of the boards the solving keys lead through" if taken is None else
                   f"the board after {taken} of the {len(solution)} solving keys")
                + f" (Num Lock {'on' if server.num_lock() else 'off'})")
        if taken == 0 and shown is not None:
            # F5 changes the colours whatever Num Lock says: whether the game takes keys at
            # all now, or only read the keypad as its navigation keys.
            server.key("F5")
            try:
                wait_for(lambda: server.crop(*window[4:6], *window[2:4]) != shown, 2, "")
                return said + "; F5 changes the window: the keypad keys reached the game " \
                    "as navigation keys (the game had Num Lock off)"
            except AssertionError:
                game = lines[0][0]
                last = [call for tid, _, call, _ in list(traced.lines()) if tid == game][-3:]
                return (said + f"; F5 does not change the window either: the keys are lost "
                        f"(the focus is on window {server.focused()}, the game's is "
                        f"{window_id}; the game's last calls: {last})")
        return said + ": a key was lost on the way"
    fonts = [call for _, _, call, _ in lines
             if call.startswith("openat(") and re.search(r'"/etc/fonts/|/fontconfig/', call)]
    return (f"no score box appeared within 10 s of the solve, which beeped, and the game still "
            f"runs; {len(fonts)} opens of fontconfig's files in all")


class Quiet(GameTestCase):
    def test_an_idle_game_wakes_at_most_twice_a_second_after_the_first_two(self):
        server = self.start_server()
        game = self.start_game(server)
        game.wait_for_focus()
        game.type(SKIN1)  # a key: the picture already shown, so nothing changes
        time.sleep(2)
        before, since = scheduled_runs(game.process.pid), time.monotonic()
        time.sleep(10)
        runs, seconds = scheduled_runs(game.process.pid) - before, time.monotonic() - since
        print(f"idle: {runs} wakeups in {seconds:.1f} s", file=sys.stderr)
        self.assertLessEqual(runs / seconds, 2, f"{runs} wakeups in {seconds:.1f} s")
        self.assertIsNone(game.process.poll())

    def test_a_solve_typed_after_five_quiet_seconds_beeps_within_20_ms_then_ends(self):
        solution = shortest_solution(start_board())
        folder = tempfile.TemporaryDirectory(prefix="swivlet-e2e-")
        self.addCleanup(folder.cleanup)
        audio = os.path.join(folder.name, "audio.raw")
        server = self.start_server(wm=True)
        # Num Lock on before the game starts, which reads it as its window takes the focus. A
        # Num_Lock typed once the game runs can come just as the game reads the server's
        # state for its new focus, and count twice: the game then reads the keypad as its
        # navigation keys, and none of the solving keys moves anything.
        server.key("Num_Lock")
        wait_for(server.num_lock, 5, "Num Lock did not turn on")
        # LeakSanitizer cannot work under ptrace: in a sanitizer build, the other tests look
        # for leaks.
        asan = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        env = dict(QUIET, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=audio, ASAN_OPTIONS=asan)
        traced = Traced(server, env, os.path.join(folder.name, "trace"))
        self.addCleanup(lambda: traced.process.poll() is None and traced.process.kill())
        window = server.wait_for_window("Swivlet", width=179)[0]
        shown = clock_now()  # the timers started before the window was there
        wait_for(lambda: server.focused() == window, 10, "the game took no focus")
        time.sleep(5)
        server.key(*[{98: "KP_Down", 100: "KP_Left", 101: "KP_Begin", 102: "KP_Right",
                      103: "KP_Home", 104: "KP_Up"}[code] for code in solution])

        try:
            score_box = wait_for(lambda: single(server.boxes(window)), 10, "")
        except AssertionError:
            self.fail(why_no_box(traced, audio, server, window, solution))
        box_seen = clock_now()
        crop = settled_pixels(lambda: server.crop(*score_box[4:6], *score_box[2:4]), 5,
                              "the score box was not drawn")
        server.key("Return")
        # The X server may give the end box the score box's id; the end text is far longer.
        wait_for(lambda: single([box for box in server.boxes(window)
                                           if box[2] > score_box[2]]),
                           5, "no end box followed the score box")
        server.key("Return")
        status = end_status(traced.process, 10)
        self.assertEqual(status, 0, traced.process.stderr.read())

        lines = list(traced.lines())
        game = lines[0][0]  # the first traced process is the game, its main thread the loop
        beep = next(start for tid, start, call, _ in lines
                    if call.startswith("openat(") and audio in call)
        wakes = [start + (duration or 0) for tid, start, call, duration in lines
                 if tid == game and re.match(r"p?poll\(|p?select6?\(", call)
                 and re.search(r"= [1-9]", call) and start + (duration or 0) < beep]
        self.assertTrue(wakes, "no wakeup by the X connection before the beep")
        key_to_beep_ms = 1000 * (beep - wakes[-1])
        print(f"solving key to beep: {key_to_beep_ms:.2f} ms", file=sys.stderr)
        self.assertLessEqual(key_to_beep_ms, 20, "from the solving key to the beep")
        print(f"beep to score box seen: {1000 * (box_seen - beep):.0f} ms", file=sys.stderr)
        # Every font was looked up before the window opened: a lookup once the game runs
        # would hold the box for as long as fontconfig takes to load, with no limit.
        late = [call for _, start, call, _ in lines if start > shown and
                call.startswith("openat(") and re.search(r'"/etc/fonts/|/fontconfig/', call)]
        self.assertEqual(late, [], "fontconfig loaded its configuration once the game ran")

        # The end tick falls due 10 ms after the check that beeped (delivered on time, that
        # check fell due at most a few ms before the beep); the timers started after the exec
        # and before the window was seen. Each score in that span is drawn headless: a key
        # that changes nothing, the clock moved on, the solve at once.
        started = next(start for tid, start, call, _ in lines if call.startswith("execve("))
        fewest = int((beep - 0.005 + 0.010 - shown) * 100)
        most = int((beep + 0.010 - started) * 100) + 1
        shown_score = None
        for slots in range(fewest, most + 1):
            at = (slots - 2) * 10  # the check 10 ms after the solving key, the end 10 ms on
            keys = ((SKIN1, at),) + tuple(solution[:-1]) + ((solution[-1], 100),)
            if box_rendering(keys, 1)[0] == crop:
                shown_score = 5000 - 2 * slots
                break
        self.assertIsNotNone(shown_score,
                             f"the score box shows none of the scores {5000 - 2 * most} to "
                             f"{5000 - 2 * fewest} that {fewest} to {most} slots make")
        print(f"score box: {shown_score}, {fewest} to {most} slots after the start",
              file=sys.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
