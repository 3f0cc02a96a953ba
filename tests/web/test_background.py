"""A tab in the background: the browser freezes it, then wakes it about once a second. The
game's ticks come late but none is lost, so the score a solve shows is what the time since
the start makes it, as in a tab in front, after a short freeze as after one of more than
10 s. A game opened in a background tab starts when the tab is first shown: the seconds
nobody saw do not count."""

import re
import sys
import time
import unittest

from support.devtools import type_keys
from support.game import start_board
from support.solver import shortest_solution
from support.web import CANVAS_SHOWN, HOOKS, WebTestCase

FROZEN_S = (3, 11)
HIDDEN_S = 3


class Background(WebTestCase):
    def test_the_score_runs_down_with_the_clock_while_the_tab_is_frozen_and_throttled(self):
        for frozen in FROZEN_S:
            with self.subTest(f"frozen {frozen} s"):
                self.solve_after_freezing(frozen)

    def solve_after_freezing(self, frozen):
        solution = shortest_solution(start_board())
        page = self.open_game()
        # The page marks when the form has loaded, and its timers start counting.
        start = page.wait_for("performance.getEntriesByName('swivlet-open')[0]?.startTime",
                              10, "the form did not load")
        page.send("Page.setWebLifecycleState", state="frozen")
        time.sleep(frozen)
        # Back from frozen the tab counts as hidden: its timers wake about once a second.
        page.send("Page.setWebLifecycleState", state="active")
        self.assertEqual(page.evaluate("document.visibilityState"), "hidden")
        time.sleep(1.5)
        # Had the ticks of the frozen spell and of the slow wakeups been merged, hundreds of
        # points more would be left.
        self.assert_solve_scores_from(page, solution, start, "")

    def assert_solve_scores_from(self, page, solution, start, what):
        """Types the solution: the score box shows the points the time since `start` (the
        form's load, on the page's clock) leaves, 2 points every 10 ms until the end timer's
        tick, which comes 10 ms after the tick of the solved check (every 10 ms) that finds
        the last key's turn: two ticks after the key, give or take one."""
        type_keys(page, solution)
        score = self.wait_for_box(page, "score box")
        points = int(re.fullmatch(r"You got (-?\d+) points!", score).group(1))
        last_key = page.evaluate("swivletTest.keys.at(-1)[2]")
        expected = 5000 - 2 * int((last_key - start) / 10) - 4
        self.assertAlmostEqual(points, expected, delta=4,
                               msg=f"{score} after {last_key - start:.0f} ms{what}")

    def test_a_game_opened_in_a_background_tab_starts_when_the_tab_is_first_shown(self):
        solution = shortest_solution(start_board())
        page = self.browser.new_page(background=True)
        self.addCleanup(page.close)
        page.before_load(HOOKS)
        page.open(self.site.url)
        self.assertEqual(page.evaluate("document.visibilityState"), "hidden")
        time.sleep(HIDDEN_S)
        self.assertEqual(page.evaluate("[performance.getEntriesByName('swivlet-open').length,"
                                       f" {CANVAS_SHOWN}]"), [0, False],
                         "the game started in a tab nobody has seen")
        page.send("Page.bringToFront")
        page.wait_for(CANVAS_SHOWN, 10, "the game's window did not appear once shown")
        seen = page.evaluate("swivletTest.seen")
        start = page.evaluate("performance.getEntriesByName('swivlet-open')[0].startTime")
        self.assertGreater(seen, HIDDEN_S * 1000, "the tab was not hidden while it loaded")
        self.assertGreaterEqual(start, seen, "the form loaded before the tab was shown")
        time.sleep(1.5)  # the solved check starts a second after the start
        # The score counts from when the tab was shown; the hidden seconds would have cost
        # some 200 points each.
        self.assert_solve_scores_from(page, solution, start, f" shown, {seen:.0f} ms hidden")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
