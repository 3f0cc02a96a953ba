"""The game's message boxes in a real X session: Escape's farewell box, and keys typed while
a box is open, which must not reach the game."""

import sys
import unittest

from solver import shortest_solution
from support import (CLOCKWISE, DOWN, ESCAPE, F1, F5, SKIN3, GameTestCase, rendering, single,
                     start_board)
from xsession import end_status, wait_for

# Keys that would show on the board at once if the game took them.
LIVE_KEYS = [F5, F5, SKIN3, F1, DOWN, CLOCKWISE]


def overlap(a, b):
    """Whether two windows (id, name, w, h, x, y) overlap on the screen."""
    return (a[4] < b[4] + b[2] and b[4] < a[4] + a[2] and
            a[5] < b[5] + b[3] and b[5] < a[5] + a[3])


class Boxes(GameTestCase):
    def test_escape_shows_the_farewell_box_which_keys_leave_open_and_return_closes(self):
        server = self.start_server(wm=True)
        game = self.start_game(server)
        self.turn_num_lock(game, True)
        game.type(ESCAPE)
        box = wait_for(lambda: single(game.boxes()), 5, "no box titled Swivlet appeared")
        game.wait_for_focus(box[0])  # under a window manager the box takes the keys
        game.type(*LIVE_KEYS)
        self.assert_boxes_stay(game, [box], "keys typed at the farewell box")
        self.assertIsNone(game.process.poll(), "the game ended while its box was open")
        server.key("Return")
        self.assertEqual(end_status(game.process), 0)
        self.assertEqual(game.process.stderr.read(), "")

    def test_keys_typed_at_the_game_while_the_score_box_is_open_do_not_reach_it(self):
        # No window manager: the box takes no focus and stands clear of the game's window,
        # so the keys go to the game's window and its pixels stay in view.
        solution = shortest_solution(start_board())
        solved_look = rendering(solution[:-1] + [(solution[-1], 1100)])
        server = self.start_server()
        game = self.start_game(server)
        self.turn_num_lock(game, True)
        game.type(*solution)
        score_box = wait_for(lambda: single(game.boxes()), 10, "no score box appeared")
        placed = server.boxes(game.window)[0]
        self.assertFalse(overlap(placed, (game.window, "", game.width, game.height,
                                          game.x, game.y)), "the box covers the game")
        self.assert_window_becomes(game, solved_look, "the solved board under the score box")
        self.assertEqual(server.focused(), game.window)

        game.type(*LIVE_KEYS, ESCAPE)
        self.assert_window_stays(game, solved_look, "keys typed during the score box")
        self.assert_boxes_stay(game, [score_box], "keys typed during the score box")

        server.key("Return", window=score_box[0])
        end_box = wait_for(lambda: single([box for box in game.boxes()
                                           if box[1] > score_box[1]]),
                           5, "no wider box (the end box) followed the score box")
        self.assert_window_stays(game, solved_look, "after the score box closed")
        server.key("Return", window=end_box[0])
        self.assertEqual(end_status(game.process), 0)
        self.assertEqual(game.process.stderr.read(), "")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
