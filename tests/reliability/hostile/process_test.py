"""The game as a process in a hostile environment: signals and a window manager's close,
closed standard streams, no threads, tight resource limits, a stop of any length, and a
folder it must not write to."""

import math
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import threading
import time
import unittest

from support.realwindow import (ESCAPE, GAME, QUIET, SANITIZED, WINDOW_WIDTH, elapsed, game_windows,
                                loop_wakeups, score_box_points, solve_keys, wait_for)
from support.xsession import settled_pixels
from hostile_case import WINDOW_HEIGHT, preloaded, session_environment, run_to_end, HostileCase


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


# A fontconfig configuration with a warning on the way: the system's own, plus an element
# fontconfig no longer knows.
WARNING_CONF = ('<?xml version="1.0"?>\n<fontconfig><include>/etc/fonts/fonts.conf</include>'
                '<blank/></fontconfig>\n')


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
        crop = settled_pixels(lambda: server.crop(*place[4:6], *place[2:4]), 5,
                              "the score box was not drawn")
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
        points = score_box_points(crop, fewest, most, keys)
        lost = None
        if points is None:  # what it shows instead: as if the stop, or most of it, never was
            slots = int((resumed - stopped) * 100)
            lost = score_box_points(crop, fewest - slots - 110, most - slots + 10, keys)
        return {"points": points, "lost": lost, "fewest": fewest, "most": most,
                "stopped": resumed - stopped, "phase": (stopped - beat) % 1, "status": status,
                "errors": game.error_text()}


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


if __name__ == "__main__":
    unittest.main()
