"""The page in a headless Chromium: it loads from a local server with nothing from anywhere
else, and its canvas shows the start board exactly as the game's own headless rendering
does, at the page's device-pixel scale, one canvas pixel on one device pixel."""

import os
import sys
import unittest

from support import WINDOW_HEIGHT, WINDOW_WIDTH, rendering
from web_support import WebTestCase


class PageAtScale1(WebTestCase):
    scale = 1

    def test_the_page_loads_from_the_local_server_alone_and_shows_the_start_board(self):
        page = self.open_game()
        self.assert_canvas_becomes(page, rendering(scale=self.scale), "the start board")
        elsewhere = [url for url in page.requests
                     if not url.startswith(self.site.origin + "/")]
        self.assertEqual(elsewhere, [], "the page asked for more than the local site")
        asked = {url[len(self.site.origin):] for url in page.requests}
        needed = {"/index.html", "/swivlet.js", "/swivlet.wasm"}
        self.assertTrue(needed <= asked <= needed | {"/icon.png"}, asked)

    def test_the_canvas_is_the_window_at_the_device_scale_without_smoothing(self):
        page = self.open_game()
        shown = page.evaluate("""(() => {
            const canvas = document.getElementById('screen');
            const place = canvas.getBoundingClientRect();
            return [canvas.width, canvas.height, place.width * devicePixelRatio,
                    place.height * devicePixelRatio, getComputedStyle(canvas).imageRendering];
        })()""")
        size = [WINDOW_WIDTH * self.scale, WINDOW_HEIGHT * self.scale]
        self.assertEqual(shown, size + size + ["pixelated"])


class FromAFile(WebTestCase):
    def test_opened_from_a_file_the_page_says_in_words_that_it_must_be_served_over_http(self):
        page = self.browser.new_page()
        self.addCleanup(page.close)
        page.open("file://" + os.path.join(self.site.folder, "index.html"))
        why = page.wait_for("!document.getElementById('ended').hidden && "
                            "document.getElementById('ended-why').textContent", 10,
                            "the page opened from a file said nothing")
        self.assertIn("must be served over http", why)
        self.assertIn(f"-d {self.site.folder}/ 8000", why, "the folder to serve")
        # In sight, and no game and no button that could not help.
        shown = page.evaluate("""(() => {
            const place = document.getElementById('ended-why').getBoundingClientRect();
            return [place.width > 0 && place.height > 0 && place.left >= 0 &&
                    place.right <= innerWidth && place.top >= 0 && place.bottom <= innerHeight,
                    document.getElementById('screen').hidden,
                    document.getElementById('again').hidden];
        })()""")
        self.assertEqual(shown, [True, True, True])


class PageAtScale2(PageAtScale1):
    """A HiDPI screen: the window drawn at twice the size, not enlarged."""
    scale = 2


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
