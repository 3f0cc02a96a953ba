"""The page's size: the window at the largest whole scale that fits the viewport with room to
spare, never below the device-pixel ratio, at most 8 times; one canvas pixel on one device
pixel, and every pixel what the game's own rendering draws at that scale. A new viewport or
zoom draws the window (and an open box) anew at its scale at once, and the game goes on as it
was."""

import sys
import unittest

from support.devtools import CLOCKWISE, DOWN, RETURN, type_keys
from support.game import WINDOW_HEIGHT, WINDOW_WIDTH, rendering, start_board
from support.solver import MOVES, shortest_solution, turn
from support.web import WebTestCase, box_rendering, set_viewport

# Screens (CSS width, height, device-pixel ratio) and the scale the window takes on them:
# up to 90 % of the width and 60 % of the height, in device pixels.
SCREENS = [
    ((320, 200, 1), 1),      # a small window: the height holds 1 × 98 and not 2 ×
    ((412, 915, 1), 2),      # a phone's width at one device pixel per CSS pixel
    ((300, 150, 3), 3),      # too small for 3, but never below the device-pixel ratio
    ((1280, 720, 1), 4),     # a laptop: the height decides
    ((412, 915, 2.625), 5),  # a phone: the width decides
    ((1920, 1080, 1), 6),
    ((1280, 800, 1.5), 7),
    ((2560, 1440, 1), 8),
    ((3840, 2160, 1), 8),    # room for 13: the scale stops at 8
    ((500, 300, 10), 8),     # a zoom of 1000 %: still 8
]


def shown(page):
    """The canvas's size, and the size it takes on the screen in device pixels."""
    return page.evaluate("""(() => {
        const canvas = document.getElementById('screen');
        const place = canvas.getBoundingClientRect();
        return [canvas.width, canvas.height, Math.round(place.width * devicePixelRatio),
                Math.round(place.height * devicePixelRatio)];
    })()""")


class Scale(WebTestCase):
    def assert_window_at(self, page, scale, keys=(), what=""):
        size = [WINDOW_WIDTH * scale, WINDOW_HEIGHT * scale]
        page.wait_for(f"document.getElementById('screen').width === {size[0]}", 5,
                      f"{what}: the window is {shown(page)[:2]}, not at scale {scale}")
        self.assertEqual(shown(page), size + size, f"{what}: one canvas pixel on one device pixel")
        self.assert_canvas_becomes(page, rendering(keys, scale=scale),
                                   f"{what}: the window at scale {scale}")

    def test_the_window_takes_the_scale_that_fits_the_screen_pixel_for_pixel(self):
        for screen, scale in SCREENS:
            with self.subTest(screen=screen):
                page = self.open_game(viewport=screen)
                self.assert_window_at(page, scale, what=f"{screen}")

    def test_a_resize_and_a_zoom_draw_the_window_anew_at_its_scale_and_the_game_goes_on(self):
        page = self.open_game(viewport=(800, 400, 1))
        start = page.wait_for("performance.getEntriesByName('swivlet-open')[0]?.startTime",
                              10, "the form did not load")
        self.assert_window_at(page, 2, what="at first")
        typed = []
        # A larger window, a smaller one, then a zoom to twice the device pixels per CSS
        # pixel in the same CSS size (the device-pixel ratio alone changes).
        for screen, scale in [((800, 500, 1), 3), ((300, 150, 1), 1), ((300, 150, 2), 2)]:
            type_keys(page, [CLOCKWISE, DOWN])
            typed += [CLOCKWISE, DOWN]
            self.assert_canvas_becomes(page, rendering(typed, scale=shown(page)[0] //
                                                       WINDOW_WIDTH), f"{typed} typed")
            set_viewport(page, *screen)
            self.assert_window_at(page, scale, typed, f"after the change to {screen}")
        # Still the same game: the moves stay, and the score runs down from the first start.
        # A game started again would show a new board, which the solution of the board the
        # moves made would not solve, and a score hundreds of points higher. (The tick for
        # tick count is test_background's: here a page busy drawing anew on a loaded machine
        # may wake a few ticks late.)
        type_keys(page, shortest_solution(*board_after(start_board(), typed)))
        self.assert_score_from(page, start, delta=40)
        self.assertEqual(page.evaluate("[performance.getEntriesByType('navigation').length,"
                                       " performance.getEntriesByName('swivlet-open').length]"),
                         [1, 1], "the page or the game started again")

    def test_a_resize_while_a_box_is_open_draws_the_window_and_the_box_anew_at_once(self):
        solution = shortest_solution(start_board())
        # The solved check starts a second after the start; the last key comes later.
        solved = tuple(solution[:-1]) + ((solution[-1], 1100),)
        page = self.open_game(viewport=(800, 400, 1))
        self.assert_window_at(page, 2, what="at first")
        type_keys(page, solution)
        score = self.wait_for_box(page, "score box")
        self.assert_canvas_becomes(page, box_rendering(solved, 1, scale=2), "the score box",
                                   element="box-pixels")
        # The box still open: the window comes to its new scale, and the box to the largest
        # up to it at which it fits the view.
        set_viewport(page, 800, 500, 1)
        self.assert_window_at(page, 3, solved, "under the score box")
        self.assert_canvas_becomes(page, box_rendering(solved, 1, scale=3),
                                   "the score box at the new scale", element="box-pixels")
        page.key(*RETURN)  # it still takes its keys
        self.wait_for_box(page, "end box", other_than=score)
        self.assert_window_at(page, 3, solved, "under the end box")
        # The end box is wider (362 pixels at scale 1): at 3 it would not fit in 800.
        self.assert_canvas_becomes(page, box_rendering(solved, 2, scale=2), "the end box",
                                   element="box-pixels")


def board_after(board, keys):
    """The board and the frame's quadrant after keypad 5 (a clockwise turn) and 2 (a move
    down) from the start, the frame on the top-left quadrant, as the solver's model has it."""
    quadrant = 1
    for key in keys:
        if key == CLOCKWISE:
            board = turn(board, quadrant, True)
        else:
            quadrant = MOVES[key].get(quadrant, quadrant)
    return board, quadrant


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
