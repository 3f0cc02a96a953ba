"""Without a keypad: with `swivlet --keys arrows` the arrow keys move the frame, Return turns
it clockwise and the right Shift counterclockwise, sending the keypad's codes, whatever Num
Lock says; the keypad keeps working beside them. Without the option those keys do nothing.

A key that changes nothing leaves nothing to wait for, so a round of keys that must do
nothing ends with F5 twice, which recolours the digits: the window must then equal the
rendering of F5 twice alone (X delivers keys in order).
"""

import sys
import unittest

from support.game import (ARROW_KEYSYMS, CLOCKWISE, COUNTERCLOCKWISE, DOWN, F5, LEFT, RIGHT, UP,
                          GameTestCase, rendering, single, start_board)
from support.solver import MOVES, shortest_solution, turn
from support.xsession import end_status, wait_for

# All six keys of a layout; together they turn two quadrants and bring the frame back home.
ROUND = [DOWN, RIGHT, CLOCKWISE, UP, COUNTERCLOCKWISE, LEFT]


def played(board, keys, quadrant=1):
    """The board and the frame's quadrant after the keys, by the game's rules."""
    for key in keys:
        if key in (CLOCKWISE, COUNTERCLOCKWISE):
            board = turn(board, quadrant, key == CLOCKWISE)
        else:
            quadrant = MOVES[key].get(quadrant, quadrant)
    return board, quadrant


class ArrowKeys(GameTestCase):
    def test_with_the_arrow_layout_the_keypad_still_plays_and_the_arrows_solve_the_game(self):
        server = self.start_server(wm=True)
        game = self.start_game(server, arguments=["--keys", "arrows"])
        self.turn_num_lock(game, True)
        game.type(*ROUND, F5, F5)
        self.assert_window_becomes(game, rendering(ROUND + [F5, F5]),
                                   "a round on the keypad with Num Lock on, then F5 twice")

        # The rest with Num Lock off, as a laptop has it: the arrows do not depend on it.
        self.turn_num_lock(game, False)
        board, quadrant = played(start_board(), ROUND)
        solution = shortest_solution(board, quadrant)
        self.assertIn(CLOCKWISE, solution)
        self.assertIn(COUNTERCLOCKWISE, solution)
        half = len(solution) // 2
        game.type(*solution[:half], layout=ARROW_KEYSYMS)
        self.assert_window_becomes(game, rendering(ROUND + [F5, F5] + solution[:half]),
                                   f"half a solution on the arrow layout ({solution[:half]})")
        game.type(*solution[half:], layout=ARROW_KEYSYMS)

        score_box = wait_for(lambda: single(game.boxes()), 10,
                             "no score box: the arrow layout did not solve the board")
        game.wait_for_focus(score_box[0])
        game.close_score_box_then_end_box(score_box)
        self.assertEqual(end_status(game.process), 0)
        self.assertEqual(game.process.stderr.read(), "")

    def test_without_the_option_the_arrow_layouts_keys_do_nothing(self):
        server = self.start_server()
        game = self.start_game(server)
        acted = []
        for num_lock in (False, True):
            with self.subTest(num_lock=num_lock):
                self.turn_num_lock(game, num_lock)
                game.type(*ROUND, layout=ARROW_KEYSYMS)
                game.type(F5, F5)
                acted += [F5, F5]
                self.assert_window_becomes(game, rendering(acted),
                                           "the arrows, Return and the right Shift, then F5 "
                                           f"twice, Num Lock {'on' if num_lock else 'off'}")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
