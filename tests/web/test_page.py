"""The page in a headless Chromium: it loads from a local server with nothing from anywhere
else, and its canvas shows the start board exactly as the game's own headless rendering
does, at the page's device-pixel scale, one canvas pixel on one device pixel. Opened from a
file, or without its program, it says so in words."""

import os
import shutil
import sys
import tempfile
import time
import unittest

from support.devtools import Site

from support.game import WINDOW_HEIGHT, WINDOW_WIDTH, rendering
from support.web import WebTestCase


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
        # The icons, the manifest and its screenshots, which the browser asks for when it
        # likes.
        optional = {"/icon.png", "/manifest.webmanifest", "/icon-192.png", "/icon-512.png",
                    "/apple-touch-icon.png", "/screenshot-wide.png", "/screenshot-narrow.png",
                    "/sw.js", f"/box-{self.scale}.bin"}
        self.assertTrue(needed <= asked <= needed | optional, asked)
        # The WebAssembly compiled as it comes and the program made from it: fetched once.
        self.assertEqual(page.requests.count(self.site.origin + "/swivlet.wasm"), 1)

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


class CannotRun(WebTestCase):
    """Where the game cannot run, the page says why in words, in sight, instead of staying
    blank."""

    def test_opened_from_a_file_the_page_says_that_it_must_be_served_over_http(self):
        page = self.browser.new_page()
        self.addCleanup(page.close)
        page.open("file://" + os.path.join(self.site.folder, "index.html"))
        why, retry = self.said(page, "the page opened from a file said nothing")
        self.assertIn("must be served over http", why)
        self.assertIn(f"-d {self.site.folder}/ 8000", why, "the folder to serve")
        self.assertFalse(retry, "a button to load the page again from the file")

    def test_a_program_that_cannot_be_fetched_says_so_and_offers_to_load_again(self):
        folder = tempfile.mkdtemp(prefix="swivlet-web-")
        self.addCleanup(shutil.rmtree, folder)
        for name in ("index.html", "swivlet.js"):  # no swivlet.wasm
            shutil.copy(os.path.join(self.site.folder, name), folder)
        site = Site(folder)
        self.addCleanup(site.stop)
        page = self.browser.new_page()
        self.addCleanup(page.close)
        page.open(site.url)
        why, retry = self.said(page, "the page without its program said nothing")
        self.assertIn("could not load", why)
        self.assertTrue(retry)

    def said(self, page, what):
        """What the page says in place of the game, once it does, and whether it offers to
        load again; the words in sight and no game."""
        page.wait_for("!document.getElementById('ended').hidden", 10, what)
        words = """(() => {
            const why = document.getElementById('ended-why');
            const place = why.getBoundingClientRect();
            return [why.textContent,
                    place.width > 0 && place.height > 0 && place.left >= 0 &&
                    place.right <= innerWidth && place.top >= 0 && place.bottom <= innerHeight,
                    !document.getElementById('screen').hidden,
                    !document.getElementById('again').hidden];
        })()"""
        # In sight once the surround that comes with them has settled.
        deadline = time.monotonic() + 5
        while not page.evaluate(words)[1] and time.monotonic() < deadline:
            time.sleep(0.05)
        why, in_sight, game_shown, retry = page.evaluate(words)
        self.assertTrue(in_sight, f"not in sight: {why}")
        self.assertFalse(game_shown)
        return why, retry


class AnyServer(WebTestCase):
    """A server that does not know WebAssembly's type still serves the game."""
    scale = 1

    def test_a_server_that_sends_the_program_as_mere_bytes_still_gets_the_game(self):
        # Browsers compile WebAssembly as it comes only when it is served as
        # application/wasm; from any other server the page compiles it once it is all there.
        site = Site(self.site.folder, types={".wasm": "application/octet-stream"})
        self.addCleanup(site.stop)
        page = self.browser.new_page()
        self.addCleanup(page.close)
        page.open(site.url)
        self.assert_canvas_becomes(page, rendering(scale=1), "the start board")


class PageAtScale2(PageAtScale1):
    """A HiDPI screen: the window drawn at twice the size, not enlarged."""
    scale = 2


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
