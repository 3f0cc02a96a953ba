"""Replays in the real window: a game played with real keys under a window manager and
recorded with --record, solved or left with Esc, verifies headless with --verify and plays
back in the window with --replay; the replay is written whole when the game ends, never in
part under its name. Replays that are damaged, forged, of another version, too large, or not
files at all give one line and status 2 (or "not verified" and status 1), never a hang."""

import os
import re
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

from support.game import ESCAPE, F1, F5, GAME, SKIN2, GameTestCase, single, start_board
from support.solver import shortest_solution
from support.xsession import end_status, wait_for

VERSION = os.environ.get("SWIVLET_VERSION", "")
VERIFIED = re.compile(r"^score (-?\d+): verified\n$")


def resealed(text):
    """The replay's text with its check made anew, as a forger would."""
    body = text[:text.rindex("check ")]
    return body + "check %08x\n" % zlib.crc32(body.encode())


def command(*arguments, timeout=20, env=None):
    started = time.monotonic()
    result = subprocess.run([GAME, *arguments], capture_output=True, text=True, timeout=timeout,
                            env=env)
    return result, time.monotonic() - started


class Recorded(GameTestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="swivlet-replay-")
        self.addCleanup(folder.cleanup)
        self.folder = folder.name
        self.path = os.path.join(self.folder, "game.replay")
        self.server = self.start_server(wm=True)

    def record(self, play):
        """Plays a game with --record, `play` typing its keys; returns the replay's text."""
        game = self.start_game(self.server, arguments=["--record", self.path])
        self.turn_num_lock(game, True)
        play(game)
        status = end_status(game.process)
        self.assertEqual(status, 0, game.process.stderr.read())
        self.assertEqual(game.process.stderr.read(), "")
        # Whole, under its name, and nothing else beside it.
        self.assertEqual(os.listdir(self.folder), ["game.replay"])
        with open(self.path) as replay:
            return replay.read()

    def assert_verifies(self, text, score=None):
        result, seconds = command("--verify", self.path)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        match = VERIFIED.match(result.stdout)
        self.assertIsNotNone(match, result.stdout)
        self.assertEqual(result.stderr, "")
        recorded = int(re.search(r"^score (-?\d+)$", text, re.M).group(1))
        self.assertEqual(int(match.group(1)), recorded)
        if score is not None:
            self.assertEqual(recorded, score)
        print(f"verified headless in {seconds * 1000:.0f} ms: {result.stdout.strip()}",
              file=sys.stderr)
        return recorded

    def test_a_solved_game_verifies_and_plays_back_in_the_window(self):
        solution = shortest_solution(start_board())
        started = []

        def play(game):
            started.append(time.monotonic())
            # A picture and a colour first (the board stays as it starts), then the solve.
            game.type(SKIN2, F5)
            time.sleep(0.3)
            self.assertIsNone(single(game.boxes()))
            game.type(*solution)
            score_box = wait_for(lambda: single(game.boxes()), 10, "no score box appeared")
            game.wait_for_focus(score_box[0])
            time.sleep(0.4)  # the player reads the score
            game.close_score_box_then_end_box(score_box)

        text = self.record(play)
        lines = text.splitlines()
        self.assertEqual(lines[:3], ["swivlet replay 1", f"version {VERSION}", "layout keypad"])
        keys = [int(line.split()[2]) for line in lines if line.startswith("key ")]
        self.assertEqual(keys[-len(solution) - 2:], [SKIN2, F5] + solution)
        self.assertEqual(sum(line.startswith("box ") for line in lines), 2)
        self.assertRegex(lines[-4], r"^end \d+ game$")
        self.assertEqual(lines[-2], "status 0")
        score = self.assert_verifies(text)
        # The score the time makes it: 2 points every 10 ms from the start to the solved
        # check's first tick after the last key (the check starts a second after the start).
        last_key = int([line for line in lines if line.startswith("key ")][-1].split()[1])
        self.assertLessEqual(abs(score - (5000 - 2 * ((max(last_key, 1000) + 10) // 10))), 4)

        # Played back at its own speed: the score box comes up by itself and closes when it
        # closed in the game, then the end box; the player's keys do nothing.
        end = int(lines[-4].split()[1])
        started = time.monotonic()
        replay = self.start_game(self.server, arguments=["--replay", self.path])
        replay.wait_for_focus()
        self.server.key("KP_Home", "KP_Home")
        wait_for(lambda: replay.boxes(), end / 1000 + 10, "no box in the playback")
        status = end_status(replay.process, timeout=end / 1000 + 10)
        seconds = time.monotonic() - started
        self.assertEqual(status, 0, replay.process.stderr.read())
        self.assertGreater(seconds, end / 1000 - 0.5)
        print(f"played back in the window in {seconds:.2f} s (recorded {end / 1000:.2f} s)",
              file=sys.stderr)

    def test_a_game_left_with_escape_verifies_and_its_playback_stops_on_escape(self):
        def play(game):
            game.type(F1, F5, SKIN2)
            time.sleep(0.5)
            game.type(ESCAPE)
            box = wait_for(lambda: single(game.boxes()), 10, "no farewell box appeared")
            game.wait_for_focus(box[0])
            self.server.key("Return")

        text = self.record(play)
        lines = text.splitlines()
        keys = [int(line.split()[2]) for line in lines if line.startswith("key ")]
        self.assertEqual(keys[-4:], [F1, F5, SKIN2, ESCAPE])
        self.assertEqual(sum(line.startswith("box ") for line in lines), 1)
        self.assert_verifies(text)

        # Esc stops a playback at once, long before its recorded end.
        with open(self.path, "w") as replay:
            replay.write(resealed(f"swivlet replay 1\nversion {VERSION}\nlayout keypad\n"
                                  "key 1200 116 0\nend 60000 closed\nscore -32768\n"
                                  "status 0\ncheck 0\n"))
        replay = self.start_game(self.server, arguments=["--replay", self.path])
        replay.wait_for_focus()
        self.server.key("Escape")
        self.assertEqual(end_status(replay.process, timeout=5), 0, replay.process.stderr.read())

    def test_a_replay_is_written_only_once_the_game_ends_and_only_where_it_can_be(self):
        game = self.start_game(self.server, arguments=["--record", self.path])
        self.turn_num_lock(game, True)
        game.type(F5)
        time.sleep(0.3)
        self.assertEqual(os.listdir(self.folder), [])
        game.type(ESCAPE)
        box = wait_for(lambda: single(game.boxes()), 10, "no farewell box appeared")
        self.assertEqual(os.listdir(self.folder), [])
        game.wait_for_focus(box[0])
        self.server.key("Return")
        self.assertEqual(end_status(game.process), 0)
        self.assertEqual(os.listdir(self.folder), ["game.replay"])

        nowhere = os.path.join(self.folder, "missing", "game.replay")
        result, _ = command("--record", nowhere, env=self.server.env)
        self.assertEqual(result.returncode, 2)
        self.assertRegex(result.stderr, r"^swivlet: cannot write beside .*missing/game\.replay: "
                                        r"No such file or directory\n$")


class BadReplays(unittest.TestCase):
    """Each bad replay: one line on stderr, nothing on stdout, status 2, at once, for both
    --verify and --replay (which refuses it before any window opens: no display is set)."""

    def test_bad_replays_give_one_line_and_status_2(self):
        folder = tempfile.TemporaryDirectory(prefix="swivlet-replay-")
        self.addCleanup(folder.cleanup)
        good = ("swivlet replay 1\nversion %s\nlayout keypad\nkey 1200 101 0\nkey 1300 116 0\n"
                "end 2000 closed\nscore 4600\nstatus 0\ncheck 00000000\n" % VERSION)
        good = resealed(good)
        path = os.path.join(folder.name, "good.replay")
        with open(path, "w") as replay:
            replay.write(good)
        result, _ = command("--verify", path)
        self.assertEqual(result.returncode, 0, result.stderr)

        def written(name, content):
            where = os.path.join(folder.name, name)
            with open(where, "wb") as replay:
                replay.write(content if isinstance(content, bytes) else content.encode())
            return where

        oversized = os.path.join(folder.name, "oversized.replay")
        with open(oversized, "wb") as replay:
            replay.truncate(16 * 1024 * 1024 + 1)
        fifo = os.path.join(folder.name, "fifo.replay")
        os.mkfifo(fifo)
        cases = [
            ("missing", os.path.join(folder.name, "none.replay"), "cannot be read"),
            ("a folder", folder.name, "not a file"),
            ("a pipe nobody writes", fifo, "not a file"),
            ("a device", "/dev/zero", "not a file"),
            ("oversized", oversized, "larger than"),
            ("truncated", written("cut.replay", good[:-20]), "cut short"),
            ("damaged", written("damaged.replay", good.replace("1300", "1301")), "damaged"),
            ("another version", written("other.replay", resealed(
                good.replace(f"version {VERSION}", "version 0.6.0"))), "Swivlet 0.6.0"),
            ("times out of order", written("order.replay", resealed(
                good.replace("key 1300", "key 1100"))), "goes back in time"),
            ("binary", written("binary.replay", bytes(range(256))), "not a Swivlet replay"),
        ]
        env = {name: value for name, value in os.environ.items()
               if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
        for what, where, says in cases:
            for option in ("--verify", "--replay"):
                with self.subTest(what, option=option):
                    result, seconds = command(option, where, timeout=10, env=env)
                    self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                    self.assertEqual(result.stdout, "")
                    self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
                    self.assertTrue(result.stderr.startswith("swivlet: the replay "))
                    self.assertIn(says, result.stderr)
                    self.assertLess(seconds, 5)

        # Command lines that ask for two things at once, or name no file.
        for arguments, named in [(["--record"], "--record"), (["--record="], "--record"),
                                 (["--verify", path, "--replay", path], "do not go together"),
                                 (["--record", path, "--verify", path], "--record"),
                                 (["--verify", path, "extra"], "extra")]:
            with self.subTest(arguments=arguments):
                result, _ = command(*arguments, env=env)
                self.assertEqual((result.returncode, result.stdout), (2, ""), result.stderr)
                self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
                self.assertIn(named, result.stderr)

        # A forged score, sealed anew: read, played back and not verified.
        forged = written("forged.replay", resealed(good.replace("score 4600", "score 5000")))
        result, _ = command("--verify", forged)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "not verified: the replay records score 5000, its game "
                                        "makes 4600\n")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
