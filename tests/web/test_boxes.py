"""Message boxes, the beep and the end in the page: a shortest solution typed with real key
events beeps through Web Audio, shows the score box and then the end box, and ends the game;
Escape shows the farewell box; keys typed while a box is open do not reach the game."""

import re
import sys
import time
import unittest

from support.devtools import (CLOCKWISE, DOWN, ESCAPE, F1, F5, KEYS, RETURN, SKIN1, SKIN3, SPACE,
                              type_keys)
from support.game import WINDOW_WIDTH, rendering, start_board
from support.solver import shortest_solution
from support.web import CANVAS_SHOWN, WebTestCase, box_rendering

CREDITS = "(c) 2026 The Swivlet developers, swivlet@example.org"
END_TEXT = f"Thanks for playing Swivlet! v.0.7 {CREDITS} This game is under construction!"
FAREWELL_TEXT = f"Thanks for playing Swivlet v.0.7! {CREDITS}"
# Keys that would show on the board at once if the game took them.
LIVE_KEYS = [F5, F5, SKIN3, F1, DOWN, CLOCKWISE]
NUMPAD_ENTER = ("NumpadEnter", "Enter", 13, 3)


class Boxes(WebTestCase):
    def test_a_solved_board_beeps_shows_the_score_box_then_the_end_box_then_ends(self):
        solution = shortest_solution(start_board())
        # The solved check starts a second after the start; the last key comes later.
        solved_look = rendering(solution[:-1] + [(solution[-1], 1100)])
        page = self.open_game()
        type_keys(page, solution)
        score = self.wait_for_box(page, "score box")
        self.assertRegex(score, r"^You got -?\d+ points!$")
        points = int(re.search(r"-?\d+", score).group())
        self.assertTrue(points <= 5000 and points % 2 == 0, score)
        tones = page.evaluate("swivletTest.tones")
        self.assertEqual(len(tones), 1, f"one tone, not {tones}")
        self.assertEqual((tones[0]["frequency"], tones[0]["type"]), (880, "sine"))
        self.assertAlmostEqual(tones[0]["stop"] - tones[0]["start"], 0.15, places=6)
        self.assert_canvas_becomes(page, solved_look, "the solved board under the score box")

        type_keys(page, LIVE_KEYS)
        self.assert_canvas_stays(page, solved_look, "keys typed while the score box is open")
        self.assertEqual(self.box_text(page), score, "keys typed at the score box")
        self.assertIsNone(self.ended(page))

        page.key(*RETURN)
        self.assertEqual(self.wait_for_box(page, "end box", other_than=score), END_TEXT)
        self.assert_canvas_becomes(page, box_rendering(tuple(solution[:-1]) +
                                                       ((solution[-1], 1100),), 2),
                                   "the end box", element="box-pixels")
        self.assert_canvas_stays(page, solved_look, "after the score box closed")
        page.key(*SPACE)
        page.wait_for("!document.getElementById('ended').hidden", 5, "the game did not end")
        self.assertEqual(self.ended(page), 0)
        self.assertIsNone(self.box_text(page))
        self.assertEqual(len(page.evaluate("swivletTest.tones")), 1)
        # The game's own messages are drawn from the box's file of glyphs alone.
        self.assertEqual([url for url in page.requests if "/text-" in url], [])

    def test_a_page_that_may_not_play_sound_solves_without_a_beep_and_without_an_error(self):
        solution = shortest_solution(start_board())
        page = self.open_game(before="window.AudioContext = function () {"
                                     " throw new DOMException('no sound', 'NotAllowedError'); };")
        type_keys(page, solution)
        score = self.wait_for_box(page, "score box")
        self.assertRegex(score, r"^You got -?\d+ points!$")
        page.key(*RETURN)
        self.assertEqual(self.wait_for_box(page, "end box", other_than=score), END_TEXT)
        page.key(*RETURN)
        page.wait_for("!document.getElementById('ended').hidden", 5, "the game did not end")
        self.assertEqual(self.ended(page), 0)
        errors = [event for event in page.events if event["method"] == "Runtime.exceptionThrown"
                  or (event["method"] == "Runtime.consoleAPICalled"
                      and event["params"]["type"] == "error")]
        self.assertEqual(errors, [])

    def test_escape_shows_the_farewell_box_which_keys_and_clicks_beside_ok_leave_open(self):
        page = self.open_game()
        start = rendering()
        self.assert_canvas_becomes(page, start, "the start board")
        type_keys(page, [ESCAPE])
        self.assertEqual(self.wait_for_box(page, "farewell box"), FAREWELL_TEXT)
        farewell = box_rendering((ESCAPE,), 1)
        self.assert_canvas_becomes(page, farewell, "the farewell box", element="box-pixels")
        type_keys(page, LIVE_KEYS)
        self.click_box(page, beside_ok=True)
        # The button pressed on OK looks pushed in; let go off it, the box stays open.
        x, y = self.ok_middle(page)
        page.send("Input.dispatchMouseEvent", type="mousePressed", x=x, y=y, button="left",
                  clickCount=1)
        deadline = time.monotonic() + 5
        while page.canvas("box-pixels") == farewell:
            self.assertLess(time.monotonic(), deadline, "OK does not look pushed in")
            time.sleep(0.05)
        for kind in ("mouseMoved", "mouseReleased"):
            page.send("Input.dispatchMouseEvent", type=kind, x=x, y=y + 60, button="left",
                      clickCount=1)
        self.assert_canvas_becomes(page, farewell, "the box after the button went off OK",
                                   element="box-pixels")
        self.assert_canvas_stays(page, start, "keys typed while the farewell box is open")
        self.assertEqual(self.box_text(page), FAREWELL_TEXT)
        self.assertIsNone(self.ended(page))
        # The box closes when Return comes up, not when it goes down.
        page.key(*RETURN, kinds=("rawKeyDown",))
        self.assert_canvas_stays(page, start, "Return held down at the farewell box")
        self.assertEqual(self.box_text(page), FAREWELL_TEXT, "Return closed the box going down")
        page.key(*RETURN, kinds=("keyUp",))
        page.wait_for("!document.getElementById('ended').hidden", 5, "the game did not end")
        self.assertEqual(self.ended(page), 0)
        self.assertEqual(page.evaluate("swivletTest.tones"), [])
        self.assertEqual(page.evaluate("[document.getElementById('ended-why').textContent,"
                                       " document.getElementById('again').textContent]"),
                         ["The game has ended.", "Play again"])
        # Play again: the page loads anew with a new game.
        page.evaluate("document.getElementById('again').click()")
        # (Until the new page has loaded, its canvas may not be there yet.)
        page.wait_for("performance.getEntriesByType('navigation')[0]?.type === 'reload' && "
                      f"document.readyState === 'complete' && {CANVAS_SHOWN}", 10,
                      "no new game after Play again")
        self.assert_canvas_becomes(page, start, "the start board of the new game")

    def test_escape_space_and_a_click_on_ok_close_a_box_too(self):
        for closer in ("Escape", "Space", "click"):
            with self.subTest(closer=closer):
                page = self.open_game()
                type_keys(page, [ESCAPE])
                self.wait_for_box(page, "farewell box")
                if closer == "click":
                    self.click_box(page, beside_ok=False)
                else:
                    page.key(*{"Escape": KEYS[ESCAPE], "Space": SPACE}[closer])
                page.wait_for("!document.getElementById('ended').hidden", 5,
                              f"{closer} did not close the box")
                self.assertEqual(self.ended(page), 0)

    def test_the_keys_that_close_a_box_do_nothing_else_in_the_page(self):
        page = self.open_game()
        type_keys(page, [ESCAPE])
        self.wait_for_box(page, "farewell box")
        # Pressed only (a box closes when its key comes up): the closing keys' own actions in
        # the browser (a focused button's click, scrolling) are kept from happening; another
        # key's are not.
        for key in (RETURN, NUMPAD_ENTER, SPACE, KEYS[SKIN1]):
            page.key(*key, kinds=("rawKeyDown",))
        self.assertEqual(page.evaluate("swivletTest.keys.slice(1).map(k => [k[0], k[1]])"),
                         [["Enter", True], ["NumpadEnter", True], ["Space", True],
                          ["Digit1", False]])
        self.assertEqual(self.box_text(page), FAREWELL_TEXT)

    def test_a_held_escape_opens_the_farewell_box_and_its_release_leaves_the_box_open(self):
        # Held down: the first press opens the box, the keyboard's auto-repeat sends more,
        # then the key comes up. None of that is a press made at the box.
        page = self.open_game()
        page.key(*KEYS[ESCAPE], kinds=("rawKeyDown",))
        self.assertEqual(self.wait_for_box(page, "farewell box"), FAREWELL_TEXT)
        for _ in range(10):
            page.key(*KEYS[ESCAPE], kinds=("rawKeyDown",), repeat=True)
        page.key(*KEYS[ESCAPE], kinds=("keyUp",))
        self.assertEqual(page.evaluate("swivletTest.keys.map(k => [k[0], k[3]])"),
                         [["Escape", False]] + [["Escape", True]] * 10)
        deadline = time.monotonic() + 0.5
        while time.monotonic() < deadline:
            self.assertIsNone(self.ended(page), "the release of the held Escape ended the game")
            self.assertEqual(self.box_text(page), FAREWELL_TEXT, "the box did not stay open")
            time.sleep(0.05)
        # A press at the box, held and repeated, closes it when it comes up.
        page.key(*RETURN, kinds=("rawKeyDown",))
        page.key(*RETURN, kinds=("rawKeyDown",), repeat=True)
        page.key(*RETURN, kinds=("keyUp",))
        page.wait_for("!document.getElementById('ended').hidden", 5, "the game did not end")
        self.assertEqual(self.ended(page), 0)

    def test_in_a_view_smaller_than_the_box_it_scrolls_to_every_edge_and_ok_can_be_tapped(self):
        page = self.open_game()
        page.view(240, 90, 1)
        type_keys(page, [ESCAPE])
        self.wait_for_box(page, "farewell box")
        left, top, right, bottom, width, height = self.box_in_view(page)
        self.assertGreater((right - left, bottom - top), (width, height),
                           "the box is no larger than the view")
        # The mouse's wheel over the box, as far as it goes each way.
        page.wheel(120, 45, -5000, -5000)
        left, top, *_ = self.box_in_view(page)
        self.assertEqual((left, top), (0, 0), "the box's top left corner cannot be seen")
        page.wheel(120, 45, 5000, 5000)
        _, _, right, bottom, width, height = self.box_in_view(page)
        self.assertEqual((right, bottom), (width, height),
                         "the box's bottom right corner cannot be seen")
        # There OK is in view (it lies right of the middle and near the bottom). A finger put
        # on it that pans the box closes nothing and leaves OK as it was.
        farewell = box_rendering((ESCAPE,), 1)
        x, y = self.ok_middle(page)
        self.assertTrue(0 < x < width and 0 < y < height, (x, y))
        page.send("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        for step in range(1, 11):
            page.send("Input.dispatchTouchEvent", type="touchMove",
                      touchPoints=[{"x": x + 8 * step, "y": y}])
        page.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        self.assertGreater(self.box_in_view(page)[2], right, "the pan did not move the box")
        self.assert_canvas_becomes(page, farewell, "the box after a pan from OK",
                                   element="box-pixels")
        self.assertEqual(self.box_text(page), FAREWELL_TEXT)
        # Tapped, OK closes the box, and the game ends.
        x, y = self.ok_middle(page)
        self.assertTrue(0 < x < width and 0 < y < height, (x, y))
        page.tap(x, y)
        page.wait_for("!document.getElementById('ended').hidden", 5, "a tap on OK did nothing")
        self.assertEqual(self.ended(page), 0)

    def box_in_view(self, page):
        """Once the box has stopped scrolling: its edges in the view and the view's size
        (left, top, right, bottom, width, height in CSS pixels)."""
        measure = """(() => {
            const layer = document.getElementById('box');
            const box = document.getElementById('box-pixels').getBoundingClientRect();
            return [box.left, box.top, box.right, box.bottom, layer.clientWidth,
                    layer.clientHeight];
        })()"""
        last = page.evaluate(measure)
        while True:
            time.sleep(0.2)
            now = page.evaluate(measure)
            if now == last:
                return now
            last = now

    def test_after_a_zoom_a_box_comes_out_at_the_scale_that_fits_pixel_for_pixel(self):
        page = self.open_game()
        page.view(400, 300, 2)  # the page zoomed to 200 %
        type_keys(page, [ESCAPE])
        self.wait_for_box(page, "farewell box")
        shown = page.evaluate("""['screen', 'box-pixels'].map(id => {
            const canvas = document.getElementById(id);
            return [canvas.width, canvas.getBoundingClientRect().width];
        })""")
        (window_pixels, window_css), (box_pixels, box_css) = shown
        scale = window_pixels // WINDOW_WIDTH
        self.assertEqual(window_pixels, WINDOW_WIDTH * scale)
        # The window at 3; the box (362 pixels wide at 1) at 2, as 3 would not fit in the
        # view's 800 device pixels.
        self.assertEqual(scale, 3)
        self.assert_canvas_becomes(page, box_rendering((ESCAPE,), 1, 2),
                                   "the farewell box at the scale that fits",
                                   element="box-pixels")
        self.assertAlmostEqual(box_css / box_pixels, window_css / window_pixels, places=3,
                               msg="the box's pixels are shown at another size than the "
                                   "window's")

    def ok_middle(self, page, beside=False):
        """The middle of the open box's OK button on the page, or a point just left of it."""
        left, top, css, ok_left, ok_top, ok_width, ok_height = page.evaluate("""(() => {
            const canvas = document.getElementById('box-pixels');
            const place = canvas.getBoundingClientRect();
            const [left, top, width, height] = canvas.dataset.ok.split(',').map(Number);
            return [place.left, place.top, place.width / canvas.width, left, top, width,
                    height];
        })()""")
        x = ok_left - 2 if beside else ok_left + ok_width / 2
        return left + x * css, top + (ok_top + ok_height / 2) * css

    def click_box(self, page, beside_ok):
        """Clicks the open box in the middle of its OK button, or just left of it."""
        page.click(*self.ok_middle(page, beside_ok))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
