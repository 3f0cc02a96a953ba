"""The check of the page's waits can fail: in the site whose program leaves the box's own wait
out of Asyncify (built by scripts/build-web --checked), the first box stops the game with an
error instead of waiting for its input, and the page says so."""

import unittest

from support.devtools import ESCAPE, type_keys
from support.web import WebTestCase


class MissingWait(WebTestCase):
    def test_a_box_whose_wait_is_left_out_stops_the_game_with_an_error(self):
        page = self.open_game()
        type_keys(page, [ESCAPE])
        page.wait_for("!document.getElementById('ended').hidden", 10,
                      "the game went on with the box's wait left out of Asyncify")
        self.assertEqual(page.evaluate("document.getElementById('ended-why').textContent"),
                         "The game could not load or stopped with an error.")
        self.assertIsNone(self.ended(page))


if __name__ == "__main__":
    unittest.main()
