"""The soak: the game in a real window under a steady stream of random keys for 210 s, past
the time its score reaches its lowest value, never solved; it must stay alive, responsive,
in step with a model of its board, and flat in memory, and still end on Escape.

SWIVLET_SOAK_SECONDS sets another length; SWIVLET_SOAK_SEED another stream of keys.
"""

import os
import random
import sys
import time
import unittest

from support.realwindow import (CLOCKWISE, COUNTERCLOCKWISE, DOWN, ESCAPE, F1, F5, LEFT, RIGHT,
                                SKINS, UP, SANITIZED, BoardModel, Game, XServer, elapsed, rendering,
                                start_board)

SECONDS = float(os.environ.get("SWIVLET_SOAK_SECONDS", "210"))
SEED = int(os.environ.get("SWIVLET_SOAK_SEED", "2026"))
# F1 resets the score, so it is sent only at first: from then on the score falls for
# 200 s, and reaches its lowest value (189 s after the last reset) well before the end.
F1_UNTIL = 10.0
MEMORY_FROM = 10.0  # seconds; resident memory may not grow after this
MEMORY_LIMIT_KB = 1024
KEYS_PER_BATCH = 8
SOLVED = BoardModel.SOLVED


class Soak(unittest.TestCase):
    def test_the_game_survives_a_long_storm_of_keys(self):
        rng = random.Random(SEED)
        server = XServer(wm=True)
        self.addCleanup(server.stop)
        game = Game(server)
        self.addCleanup(game.stop)
        game.wait_for_focus()
        game.num_lock_on()

        model = BoardModel()
        self.assertEqual(model.board, start_board(), "the model does not start as the game")
        sent, skipped = [], 0
        memory = []  # (seconds since start, kB)
        start = time.monotonic()
        next_look = 0.0
        while elapsed(start) < SECONDS:
            batch = []
            while len(batch) < KEYS_PER_BATCH:
                code = self.random_key(rng, elapsed(start) < F1_UNTIL)
                after = model.scramble_result() if code == F1 else model.after(code)
                if after == SOLVED:  # never solve: the game would end
                    skipped += 1
                    continue
                model.press(code)
                batch.append(code)
            game.type(*batch, delay_ms=20)
            sent += batch
            if elapsed(start) >= next_look:
                next_look = elapsed(start) + 1.0
                self.assertIsNone(game.process.poll(),
                                  f"the game ended after {elapsed(start):.1f} s: "
                                  f"{game.error_text()!r}")
                self.assertEqual(game.boxes(), [], "a message box opened during the soak")
                memory.append((elapsed(start), game.resident_kb()))
        played = elapsed(start)

        # Still in step with the model, and still answering: a turn shows at once.
        expected = rendering(sent)
        self.assertTrue(self.becomes(game, expected),
                        f"after {len(sent)} keys the window does not show the model's board")
        turn = CLOCKWISE if model.after(CLOCKWISE) != SOLVED else COUNTERCLOCKWISE
        before = game.pixels()
        game.type(turn)
        after = rendering(sent + [turn])
        self.assertNotEqual(after, before, "the turn would change nothing on the screen")
        self.assertTrue(self.becomes(game, after), "a turn at the end did not show")

        growth = max(kb for t, kb in memory if t >= MEMORY_FROM) - \
            next(kb for t, kb in memory if t >= MEMORY_FROM)
        print(f"soak: {played:.0f} s, {len(sent) + 1} keys sent ({skipped} solving keys left "
              f"out), resident memory {memory[0][1]} kB at {memory[0][0]:.0f} s, "
              f"{memory[-1][1]} kB at the end, growth after {MEMORY_FROM:.0f} s: {growth} kB",
              file=sys.stderr)
        if not SANITIZED:  # the sanitizers hold freed memory back on purpose
            self.assertLessEqual(growth, MEMORY_LIMIT_KB, "resident memory grew")

        game.type(ESCAPE)
        box = game.wait_for_box()
        game.wait_for_focus(box[0])
        server.key("Return")
        self.assertEqual(game.wait(5), 0, f"Escape did not end it: {game.error_text()!r}")

    @staticmethod
    def random_key(rng, f1_allowed):
        keys = [DOWN, UP, LEFT, RIGHT, CLOCKWISE, COUNTERCLOCKWISE, F5, *SKINS]
        if f1_allowed:
            keys.append(F1)
        return rng.choice(keys)

    @staticmethod
    def becomes(game, expected, timeout=5):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if game.pixels() == expected:
                return True
            time.sleep(0.05)
        return False


if __name__ == "__main__":
    unittest.main()
