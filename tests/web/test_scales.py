"""The page's pixels at every scale it shows, 1 to its largest (8): the start board and the
farewell box equal the game's own headless rendering at that scale, text included, and the
page asks for the glyphs of that scale alone. Beyond the largest the window stays at it."""

import sys
import unittest

from support.devtools import ESCAPE, type_keys
from support.game import WINDOW_HEIGHT, WINDOW_WIDTH, rendering
from support.web import WebTestCase, box_rendering

LARGEST = 8
# A viewport too small for more than the device-pixel ratio's scale (CSS pixels).
SMALL = (300, 150)
# One as small for the window, with room for the farewell box (362 × 115 at scale 1) at the
# window's scale.
BOX_ROOM = (400, 150)


def at_scale(scale):
    class AtScale(WebTestCase):
        def test_the_board_and_a_box_have_the_desktops_pixels(self):
            page = self.open_game(viewport=BOX_ROOM + (self.scale,))
            self.assert_canvas_becomes(page, rendering(scale=self.scale), "the start board")
            type_keys(page, [ESCAPE])
            self.wait_for_box(page, "farewell box")
            self.assert_canvas_becomes(page, box_rendering((ESCAPE,), 1, self.scale),
                                       "the farewell box", element="box-pixels")
            glyphs = sorted(url.rsplit("/", 1)[1] for url in page.requests
                            if url.endswith(".bin"))
            self.assertEqual(glyphs, [f"box-{self.scale}.bin", f"labels-{self.scale}.bin"])
            wasm = [url for url in page.requests if url.endswith("/swivlet.wasm")]
            self.assertEqual(len(wasm), 1, "the WebAssembly was fetched more than once")

    AtScale.scale = scale
    AtScale.__name__ = AtScale.__qualname__ = f"AtScale{scale}"
    return AtScale


for _scale in range(1, LARGEST + 1):
    globals()[f"AtScale{_scale}"] = at_scale(_scale)


class BeyondTheLargestScale(WebTestCase):
    scale = LARGEST + 2

    def test_the_window_stays_at_the_largest_scale(self):
        page = self.open_game(viewport=SMALL + (self.scale,))
        self.assert_canvas_becomes(page, rendering(scale=LARGEST), "the start board")
        size = page.evaluate("[document.getElementById('screen').width,"
                             " document.getElementById('screen').height]")
        self.assertEqual(size, [WINDOW_WIDTH * LARGEST, WINDOW_HEIGHT * LARGEST])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
