"""A tab in the background: the browser freezes it, then wakes it about once a second. The
game's ticks come late but none is lost, so the score a solve shows is what the time since
the start makes it, as in a tab in front, after a short freeze as after one of more than
10 s."""

import sys
import time
import unittest

from devtools import type_keys
from solver import shortest_solution
from support import start_board
from web_support import WebTestCase

FROZEN_S = (3, 11)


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
        type_keys(page, solution)
        # Had the ticks of the frozen spell and of the slow wakeups been merged, hundreds of
        # points more would be left.
        self.assert_score_from(page, start)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
