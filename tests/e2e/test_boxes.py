"""The game's message boxes in a real X session: dialog windows of the game's own, drawn as
the headless backend draws them, closed by Return or a click on OK, at the desktop's scale,
with and without a window manager; and keys typed while a box is open, which must not reach
the game."""

import sys
import unittest

from support.game import (CLOCKWISE, DOWN, ESCAPE, F1, F5, SKIN3, GameTestCase, box_rendering,
                          describe_difference, rendering, single, start_board)
from support.solver import shortest_solution
from support.xsession import BOX_TITLE, end_status, wait_for

# Keys that would show on the board at once if the game took them.
LIVE_KEYS = [F5, F5, SKIN3, F1, DOWN, CLOCKWISE]


def solution_keys():
    """A shortest solution, its last key late enough for the solved check (a second in)."""
    solution = shortest_solution(start_board())
    return solution, tuple(solution[:-1]) + ((solution[-1], 1100),)


class Boxes(GameTestCase):
    def box_window(self, game, wider_than=None, timeout=10,
                   message="no box titled Swivlet transient for the game appeared"):
        """The one box open over the game (wider than that one, when given: the next box may
        have the window id of the last), where it shows: (id, name, w, h, x, y)."""
        box = wait_for(lambda: single([b for b in game.server.boxes(game.window)
                                       if wider_than is None or b[2] > wider_than[2]]),
                       timeout, message)
        return box[:4] + game.server.placed(box[0])

    def wm_class(self, server, window):
        return server.run(["xprop", "-id", str(window), "WM_CLASS"]).strip().split("=")[-1]

    def assert_dialog_of_the_game(self, game, box, expected, what):
        """The box: a dialog with the game's WM_CLASS, centred over the game's window, with the
        pixels of the headless drawing."""
        server = game.server
        self.assertEqual(box[1], BOX_TITLE, what)
        game_class = self.wm_class(server, game.window)
        self.assertIn('"', game_class, f"{what}: the game's window has no WM_CLASS")
        self.assertEqual(self.wm_class(server, box[0]), game_class, what)
        self.assertIn("_NET_WM_WINDOW_TYPE_DIALOG",
                      server.run(["xprop", "-id", str(box[0]), "_NET_WM_WINDOW_TYPE"]), what)
        hints = server.run(["xprop", "-id", str(box[0]), "WM_NORMAL_HINTS"])
        size = f"{box[2]} by {box[3]}"
        self.assertIn(f"minimum size: {size}", hints, what)
        self.assertIn(f"maximum size: {size}", hints, what)
        self.assertEqual((box[2], box[3]), (len(expected[0]), len(expected)), what)
        x, y = server.placed(game.window)
        self.assertLessEqual(abs((2 * box[4] + box[2]) - (2 * x + game.width)), 2, what)
        self.assertLessEqual(abs((2 * box[5] + box[3]) - (2 * y + game.height)), 2, what)
        self.assert_box_becomes(game, box, expected, what)

    def assert_box_becomes(self, game, box, expected, what):
        latest = []

        def same():
            latest[:] = [game.server.crop(box[4], box[5], box[2], box[3])]
            return latest[0] == expected
        try:
            wait_for(same, 5, "")
        except AssertionError:
            self.fail(f"{what}: {describe_difference(latest[0], expected)}")

    def click(self, server, box, ok):
        x, y = box[4] + ok[0] + ok[2] // 2, box[5] + ok[1] + ok[3] // 2
        server.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)

    def test_each_box_is_a_dialog_of_the_game_drawn_as_headless_closed_by_a_click_or_return(self):
        server = self.start_server(wm=True)
        # The farewell box, closed by a click on OK.
        game = self.start_game(server)
        game.wait_for_focus()
        game.type(ESCAPE)
        box = self.box_window(game)
        expected, ok = box_rendering([ESCAPE], 1)
        self.assert_dialog_of_the_game(game, box, expected, "the farewell box")
        game.wait_for_focus(box[0])
        self.click(server, box, ok)
        self.assertEqual(end_status(game.process), 0)

        # The score box, closed by Return, then the end box, closed by a click on OK.
        solution, timed = solution_keys()
        game = self.start_game(server)
        self.turn_num_lock(game, True)
        game.type(*solution)
        score_box = self.box_window(game)
        score_look, _ = box_rendering(timed, 1)
        self.assert_dialog_of_the_game(game, score_box, score_look, "the score box")
        game.wait_for_focus(score_box[0])
        server.key("Return")
        end_box = self.box_window(game, wider_than=score_box, timeout=5,
                                  message="no wider box (the end box) followed the score box")
        expected, ok = box_rendering(timed, 2)
        self.assertGreater(len(expected), len(score_look), "the end text wraps into lines")
        self.assert_dialog_of_the_game(game, end_box, expected, "the end box")
        game.wait_for_focus(end_box[0])
        self.click(server, end_box, ok)
        self.assertEqual(end_status(game.process), 0)
        self.assertEqual(game.process.stderr.read(), "")

    def test_space_escape_and_the_window_managers_close_close_the_box_too(self):
        server = self.start_server(wm=True)
        for keys in (["space"], ["Escape"], ["alt+F4"]):
            with self.subTest(keys[0]):
                game = self.start_game(server)
                game.wait_for_focus()
                game.type(ESCAPE)
                box = self.box_window(game)
                game.wait_for_focus(box[0])
                server.key(*keys)
                self.assertEqual(end_status(game.process), 0, keys[0])
                self.assertEqual(game.process.stderr.read(), "", keys[0])

    def test_a_click_that_leaves_the_ok_button_before_release_does_not_close_the_box(self):
        server = self.start_server(wm=True)
        game = self.start_game(server)
        game.wait_for_focus()
        game.type(ESCAPE)
        box = self.box_window(game)
        _, ok = box_rendering([ESCAPE], 1)
        x, y = box[4] + ok[0] + ok[2] // 2, box[5] + ok[1] + ok[3] // 2
        server.run(["xdotool", "mousemove", str(x), str(y), "mousedown", "1",
                    "mousemove", str(box[4] + 3), str(box[5] + 3), "mouseup", "1"], check=True)
        self.assert_boxes_stay(game, [(box[0], box[2], box[3])], "after a click slid off OK")
        server.key("Return")
        self.assertEqual(end_status(game.process), 0)

    def test_at_192_dpi_the_box_is_twice_the_size_with_its_text_drawn_at_that_size(self):
        server = self.start_server(wm=True, xft_dpi=192)
        game = self.start_game(server, scale=2)
        game.wait_for_focus()
        game.type(ESCAPE)
        box = self.box_window(game)
        single_size, _ = box_rendering([ESCAPE], 1)
        expected, _ = box_rendering([ESCAPE], 1, scale=2)
        self.assertEqual((box[2], box[3]), (2 * len(single_size[0]), 2 * len(single_size)))
        self.assert_dialog_of_the_game(game, box, expected, "the farewell box at 192 dpi")
        game.wait_for_focus(box[0])
        server.key("Return")
        self.assertEqual(end_status(game.process), 0)

    def test_without_a_window_manager_the_box_shows_its_own_title_takes_the_keys_and_closes(self):
        server = self.start_server()
        game = self.start_game(server)
        game.wait_for_focus()
        game.type(ESCAPE)
        box = self.box_window(game)
        expected, _ = box_rendering([ESCAPE], 1, titled=True)
        self.assert_dialog_of_the_game(game, box, expected, "the farewell box, no window manager")
        game.wait_for_focus(box[0])
        server.key("Return")
        self.assertEqual(end_status(game.process), 0)

        # A game window pushed into a corner: the box stays wholly on the screen.
        game = self.start_game(server)
        game.wait_for_focus()
        server.run(["xdotool", "windowmove", str(game.window), str(server.width - 60),
                    str(server.height - 30)], check=True)
        wait_for(lambda: [w for w in server.windows() if w[0] == game.window
                          and w[4] == server.width - 60], 5, "the game's window did not move")
        game.type(ESCAPE)
        box = self.box_window(game)
        self.assertGreaterEqual(box[4], 0)
        self.assertGreaterEqual(box[5], 0)
        self.assertLessEqual(box[4] + box[2], server.width)
        self.assertLessEqual(box[5] + box[3], server.height)
        game.wait_for_focus(box[0])
        server.key("Return")
        self.assertEqual(end_status(game.process), 0)

    def test_escape_shows_the_farewell_box_which_keys_leave_open_and_return_closes(self):
        server = self.start_server(wm=True)
        game = self.start_game(server)
        self.turn_num_lock(game, True)
        game.type(ESCAPE)
        box = wait_for(lambda: single(game.boxes()), 5, "no box titled Swivlet appeared")
        game.wait_for_focus(box[0])  # the box takes the keys
        game.type(*LIVE_KEYS)
        self.assert_boxes_stay(game, [box], "keys typed at the farewell box")
        self.assertIsNone(game.process.poll(), "the game ended while its box was open")
        server.key("Return")
        self.assertEqual(end_status(game.process), 0)
        self.assertEqual(game.process.stderr.read(), "")

    def test_keys_sent_to_the_game_while_the_score_box_is_open_do_not_reach_it(self):
        # No window manager: the box takes the keyboard; keys typed go to it, keys sent to
        # the game's window straight are dropped. The board around the box stays as solved.
        solution, timed = solution_keys()
        solved_look = rendering(timed)
        server = self.start_server()
        game = self.start_game(server)
        self.turn_num_lock(game, True)
        game.type(*solution)
        score_box = wait_for(lambda: single(game.boxes()), 10, "no score box appeared")
        placed = server.boxes(game.window)[0]
        game.wait_for_focus(score_box[0])

        def outside_the_box(rows):
            return [[pixel for x, pixel in enumerate(row)
                     if not (placed[4] <= game.x + x < placed[4] + placed[2] and
                             placed[5] <= game.y + y < placed[5] + placed[3])]
                    for y, row in enumerate(rows)]
        expected = outside_the_box(solved_look)
        wait_for(lambda: outside_the_box(game.pixels()) == expected, 5,
                 "the solved board does not show around the score box")

        game.type(*LIVE_KEYS)
        server.key(*[{F5: "F5", SKIN3: "3", F1: "F1", DOWN: "KP_Down",
                      CLOCKWISE: "KP_Begin"}[key] for key in LIVE_KEYS] + ["Escape"],
                   window=game.window)
        self.assert_boxes_stay(game, [score_box], "keys during the score box")
        self.assertEqual(outside_the_box(game.pixels()), expected, "keys during the score box")

        server.key("Return", window=score_box[0])
        end_box = wait_for(lambda: single([box for box in game.boxes()
                                           if box[1] > score_box[1]]),
                           5, "no wider box (the end box) followed the score box")
        server.key("Return", window=end_box[0])
        self.assertEqual(end_status(game.process), 0)
        self.assertEqual(game.process.stderr.read(), "")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
