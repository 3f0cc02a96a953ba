"""A game solved with real key presses under a window manager: the beep, the score box, the
end box, and status 0 when the last box is closed.

The solution is a shortest one for the start board the built game makes, found by search;
the headless game must agree that it solves the board before it is typed for real.
"""

import os
import re
import sys
import tempfile
import unittest

from support.audio import tones
from support.game import GameTestCase, headless, single, start_board
from support.solver import shortest_solution
from support.xsession import end_status, wait_for

SCORE_MESSAGE = "message: You got "
# The address is the build's SWIVLET_CONTACT.
END_MESSAGE = re.compile(r"^message: Thanks for playing Swivlet! v\.0\.7 \(c\) 2026 The Swivlet "
                         r"developers, [^\s@]+@[^\s@]+ This game is under construction!$")


class Solve(GameTestCase):
    def test_the_solved_board_beeps_then_shows_the_score_box_then_the_end_box_then_ends(self):
        solution = shortest_solution(start_board())
        # The solved check starts a second after start; the last key comes later than that.
        _, report = headless(tuple(solution[:-1]) + ((solution[-1], 1100),))
        lines = report.splitlines()
        self.assertEqual(len(lines), 3, report)
        self.assertTrue(lines[0].startswith(SCORE_MESSAGE), report)
        self.assertRegex(lines[1], END_MESSAGE)
        self.assertEqual(lines[2], "beeps: 1")

        folder = tempfile.TemporaryDirectory(prefix="swivlet-e2e-")
        self.addCleanup(folder.cleanup)
        audio = os.path.join(folder.name, "audio.raw")
        server = self.start_server(wm=True)
        game = self.start_game(server, {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": audio})
        self.turn_num_lock(game, True)
        game.type(*solution)

        score_box = wait_for(lambda: single(game.boxes()), 10, "no score box appeared")
        game.wait_for_focus(score_box[0])
        # The beep is 0.15 s at 880 Hz; the disk driver writes it at the pace of playing it.
        # One tone, not restarted: even when the loop delivers the solved check a few ms
        # late, the end timer it arms falls due with the check's next tick and comes first,
        # so the check does not come round again to beep a second time.
        heard = wait_for(lambda: tones(audio), 5, "no beep was played")
        self.assertEqual(len(heard), 1, f"one sound, not {heard}")
        seconds, pitch = heard[0]
        self.assertGreaterEqual(seconds, 0.145)
        self.assertLessEqual(seconds, 0.155)
        self.assertAlmostEqual(pitch, 880, delta=880 * 0.02)

        game.close_score_box_then_end_box(score_box)
        status = end_status(game.process)
        stderr = game.process.stderr.read()
        self.assertEqual(status, 0, stderr)
        # SDL's disk driver announces itself and its file on stderr; nothing else is written.
        driver = ("CRITICAL: You are using the SDL disk i/o audio driver!",
                  f"CRITICAL:  Writing to file [{audio}].")
        errors = [line for line in stderr.splitlines() if not line.startswith(driver)]
        self.assertEqual(errors, [])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
