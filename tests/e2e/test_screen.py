"""The real window shows, pixel for pixel, what the headless backend renders for the same
state: at 96 dpi and, at Xft.dpi 192, twice as large. No window manager, so nothing but the
game draws on its part of the screen; no tolerance, the same renderer draws both."""

import sys
import unittest

from support.game import (CLOCKWISE, COUNTERCLOCKWISE, DOWN, F5, RIGHT, SKIN2, SKIN3, SKIN4, UP,
                          WINDOW_HEIGHT, WINDOW_WIDTH, GameTestCase, rendering)

# Keys typed one step after another into one game; after each step the window must show
# the headless rendering of every key so far.
STEPS = [
    ("the start board", []),
    ("a move of the frame down", [DOWN]),
    ("a clockwise turn", [CLOCKWISE]),
    ("a move right and a counterclockwise turn", [RIGHT, COUNTERCLOCKWISE]),
    ("F5 twice: light grey digits", [F5, F5]),
    ("skin key 3", [SKIN3]),
    ("a move up, F5, skin key 4", [UP, F5, SKIN4]),
]


class SameAsHeadless(GameTestCase):
    def play(self, game, steps, scale):
        self.turn_num_lock(game, True)
        typed = []
        for what, codes in steps:
            with self.subTest(step=what):
                before, typed = rendering(typed, scale), typed + codes
                expected = rendering(typed, scale)
                if codes:  # a step that changed nothing would prove nothing
                    self.assertNotEqual(expected, before, f"{what} changes nothing")
                    game.type(*codes)
                self.assert_window_becomes(game, expected, f"after {what} ({typed})")

    def test_at_96_dpi_the_window_equals_the_headless_rendering_after_each_step(self):
        server = self.start_server()
        game = self.start_game(server)
        self.assertEqual((game.width, game.height), (WINDOW_WIDTH, WINDOW_HEIGHT))
        self.assertEqual((game.x, game.y), ((server.width - game.width) // 2,
                                            (server.height - game.height) // 2))
        self.play(game, STEPS, scale=1)

    def test_at_xft_dpi_192_the_window_is_twice_as_large_centred_and_equals_scale_2(self):
        server = self.start_server(xft_dpi=192)
        game = self.start_game(server, scale=2)
        self.assertEqual((game.width, game.height), (2 * WINDOW_WIDTH, 2 * WINDOW_HEIGHT))
        self.assertEqual((game.x, game.y), ((server.width - game.width) // 2,
                                            (server.height - game.height) // 2))
        self.play(game, [STEPS[0], ("a move, a turn, F5 twice and skin key 2",
                                    [DOWN, CLOCKWISE, F5, F5, SKIN2])], scale=2)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
