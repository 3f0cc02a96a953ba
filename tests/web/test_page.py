"""The page in a headless Chromium: it loads from a local server with nothing from anywhere
else, and its canvas shows the start board exactly as the game's own headless rendering
does, at the page's device-pixel scale, one canvas pixel on one device pixel."""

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
        # The labels' glyphs for the page's scale come with the program, the box's after the
        # first frame; no other scale's.
        needed = {"/index.html", "/shell.css", "/shell.js", "/swivlet.js", "/swivlet.wasm",
                  f"/labels-{self.scale}.bin"}
        # The icons and the manifest, which the browser asks for when it likes.
        optional = {"/icon.png", "/manifest.webmanifest", "/icon-192.png", "/icon-512.png",
                    "/apple-touch-icon.png", "/sw.js", f"/box-{self.scale}.bin"}
        self.assertTrue(needed <= asked <= needed | optional, asked)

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


class PageAtScale2(PageAtScale1):
    """A HiDPI screen: the window drawn at twice the size, not enlarged."""
    scale = 2


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
