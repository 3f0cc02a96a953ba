"""A gamepad plays the game in its real window: the cross and the face buttons solve it, the
bottom button closes both boxes, a pad plugged in and out while the game runs plays when it
is in, a slip of the top button does not scramble (a hold does), and an idle game with a pad
plugged in wakes no more often than one without.

The pad is one SDL makes itself (a virtual joystick), in swivlet_pad_window: the real game
and its SDL port, driven from this test over stdin, as a pad device would drive it.
"""

import os
import queue
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from support.game import (CLOCKWISE, COUNTERCLOCKWISE, DOWN, F1, F5, LEFT, QUIET, RIGHT, SKIN2,
                          UP, WINDOW_WIDTH, Game, GameTestCase, rendering, single, start_board)
from support.realwindow import scheduled_runs
from support.solver import shortest_solution
from support.xsession import end_status, wait_for

PAD_WINDOW = os.environ.get("SWIVLET_PAD_WINDOW", "build/tests/e2e/swivlet_pad_window")

# SDL's names of the buttons that send each code.
BUTTONS = {UP: "dpup", DOWN: "dpdown", LEFT: "dpleft", RIGHT: "dpright", CLOCKWISE: "a",
           COUNTERCLOCKWISE: "b", F5: "x"}


class PadGame(Game):
    """The game in its window, with a pad the test plugs in and presses."""

    def __init__(self, server, extra_env=None):  # pylint: disable=super-init-not-called
        self.server = server
        self.process = server.start(PAD_WINDOW, dict(QUIET, **(extra_env or {})), (),
                                    stdin=subprocess.PIPE)
        window = server.wait_for_window("Swivlet", width=WINDOW_WIDTH, pid=self.process.pid)
        self.window, _, self.width, self.height, self.x, self.y = window
        self.answers = queue.Queue()
        threading.Thread(target=self.read_answers, daemon=True).start()

    def read_answers(self):
        for line in self.process.stdout:
            self.answers.put(line.strip())

    def send(self, *commands):
        """Sends each command and waits for its answer; returns the last."""
        answer = None
        for command in commands:
            self.process.stdin.write(command + "\n")
            self.process.stdin.flush()
            try:
                answer = self.answers.get(timeout=10)
            except queue.Empty:
                raise AssertionError(f"no answer to {command!r}; {self.state()}") from None
            if answer != "ok" and not answer.startswith("attached "):
                raise AssertionError(f"{command!r}: {answer}")
        return answer

    def press(self, *codes):
        """Presses and lets go the button of each code, one after the other."""
        for code in codes:
            self.send(f"down {BUTTONS[code]}", f"up {BUTTONS[code]}")

    def tap(self, name):
        self.send(f"down {name}", f"up {name}")

    def stop(self):
        if self.process.poll() is None:
            self.process.stdin.close()
        super().stop()


class Gamepad(GameTestCase):
    def start_pad_game(self, server, extra_env=None):
        game = PadGame(server, extra_env)
        self.addCleanup(game.stop)
        return game

    def test_the_cross_and_face_buttons_solve_the_game_and_the_bottom_button_closes_both_boxes(self):
        server = self.start_server(wm=True)
        game = self.start_pad_game(server)
        game.send("attach")
        solution = shortest_solution(start_board())
        self.assertIn(CLOCKWISE, solution)
        self.assertIn(COUNTERCLOCKWISE, solution)
        half = len(solution) // 2
        game.press(*solution[:half])
        self.assert_window_becomes(game, rendering(solution[:half]),
                                   f"half a solution on the pad ({solution[:half]})")
        game.press(*solution[half:])
        score_box = wait_for(lambda: single(game.boxes()), 10,
                             "no score box: the pad did not solve the board")
        game.tap("a")
        end_box = wait_for(lambda: single([box for box in game.boxes()
                                           if box[1] > score_box[1]]),
                           5, "the bottom button did not close the score box")
        self.assertNotEqual(end_box, score_box)
        game.tap("a")
        self.assertEqual(end_status(game.process, 10), 0,
                         "the bottom button did not close the end box")

    def test_a_slip_of_the_top_button_does_not_scramble_and_a_held_one_does(self):
        server = self.start_server()
        game = self.start_pad_game(server)
        game.send("attach")
        game.press(F5)
        self.assert_window_becomes(game, rendering([F5]), "the left face button: F5")
        game.tap("y")
        self.assert_window_stays(game, rendering([F5]), "a slip of the top button", seconds=1.5)
        # The stick moves the frame once per push; the shoulders step the pictures.
        game.send("axis leftx 30000", "axis leftx 0")
        game.tap("rightshoulder")
        self.assert_window_becomes(game, rendering([F5, RIGHT, SKIN2]),
                                   "the stick to the right, then the right shoulder")
        game.send("down y")
        self.assert_window_becomes(game, rendering([F5, RIGHT, SKIN2, F1]),
                                   "the top button held: F1 scrambles the board anew")
        game.send("up y")
        self.assertIsNone(game.process.poll())

    def test_a_pad_plugged_in_and_out_while_the_game_runs_plays_while_it_is_in(self):
        server = self.start_server(wm=True)
        game = self.start_pad_game(server)
        game.send("attach")
        game.press(DOWN)
        self.assert_window_becomes(game, rendering([DOWN]), "the first pad: down")
        game.send("detach")
        game.send("attach")
        game.press(CLOCKWISE)
        self.assert_window_becomes(game, rendering([DOWN, CLOCKWISE]),
                                   "a pad plugged in again: clockwise")
        game.send("detach", "attach")
        game.tap("back")  # quits, as Esc does: the farewell box
        farewell = wait_for(lambda: single(game.boxes()), 10, "Back showed no farewell box")
        self.assertTrue(farewell)
        game.tap("a")
        self.assertEqual(end_status(game.process, 10), 0, "the bottom button closes the box")

    def test_a_mapping_from_the_environment_or_its_file_comes_before_sdls_own(self):
        server = self.start_server()
        first = self.start_pad_game(server)
        guid = first.send("attach").split()[1]
        first.stop()
        # The pad with its bottom and right face buttons the other way round. A mapping names
        # the pad by its GUID without the name's checksum (its third and fourth bytes), and a
        # file's lines say which system they are for.
        guid = guid[:4] + "0000" + guid[8:]
        mapping = f"{guid},Swivlet test pad swapped,a:b1,b:b0,leftx:a0,lefty:a1,platform:Linux,"
        folder = tempfile.TemporaryDirectory(prefix="swivlet-e2e-")
        self.addCleanup(folder.cleanup)
        mappings = os.path.join(folder.name, "mappings.txt")
        with open(mappings, "w") as file:
            file.write(mapping + "\n")
        for env in ({"SDL_GAMECONTROLLERCONFIG": mapping},
                    {"SDL_GAMECONTROLLERCONFIG_FILE": mappings}):
            with self.subTest(env=list(env)):
                game = self.start_pad_game(server, env)
                game.send("attach")
                game.tap("a")  # the pad's first button, which the mapping calls B
                self.assert_window_becomes(game, rendering([COUNTERCLOCKWISE]),
                                           "the pad's first button, mapped as B")
                game.stop()

    def test_an_idle_game_with_a_pad_plugged_in_wakes_at_most_twice_a_second(self):
        server = self.start_server()
        game = self.start_pad_game(server)
        game.send("attach")
        game.press(F5)
        self.assert_window_becomes(game, rendering([F5]), "the left face button: F5")
        time.sleep(2)
        before, since = scheduled_runs(game.process.pid), time.monotonic()
        time.sleep(8)
        runs, seconds = scheduled_runs(game.process.pid) - before, time.monotonic() - since
        print(f"idle with a pad: {runs} wakeups in {seconds:.1f} s", file=sys.stderr)
        self.assertLessEqual(runs / seconds, 2, f"{runs} wakeups in {seconds:.1f} s")
        self.assertIsNone(game.process.poll())


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
