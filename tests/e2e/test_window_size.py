"""The window is sized to its screen: by default it takes about the share of the screen's width
it has on an 800 x 600 screen (the width over 800, rounded: once at 1024, twice at 1920, five
times at 3840), or the desktop's dpi scale where that is larger; --scale 1 keeps the size of
the design at the desktop's dpi. Under openbox, on screens at 96 and 192 dpi: the window's
size, its place, its pixels (drawn at that scale, not enlarged) and the farewell box, which
follows the window's scale."""

import sys
import unittest

from support.game import (CLOCKWISE, DOWN, ESCAPE, F5, WINDOW_HEIGHT, WINDOW_WIDTH,
                          GameTestCase, box_rendering, rendering, single)
from support.xsession import end_status, wait_for

# (screen width, height, dpi, --scale or None, the window's scale)
CASES = [
    (1024, 768, 96, None, 1),
    (1024, 768, 192, None, 2),
    (1920, 1080, 96, None, 2),
    (1920, 1080, 192, None, 2),
    (3840, 2160, 96, None, 5),
    (3840, 2160, 192, None, 5),
    (1920, 1080, 96, "1", 1),
    (3840, 2160, 192, "1", 2),
]


class WindowSize(GameTestCase):
    def test_the_window_takes_its_share_of_the_screen_or_the_dpis_size(self):
        for width, height, dpi, zoom, scale in CASES:
            with self.subTest(screen=f"{width}x{height}", dpi=dpi, scale_option=zoom):
                server = self.start_server(width=width, height=height, dpi=dpi, xft_dpi=dpi,
                                           wm=True)
                arguments = ["--scale", zoom] if zoom else []
                game = self.start_game(server, scale=scale, arguments=arguments)
                self.assertEqual((game.width, game.height),
                                 (WINDOW_WIDTH * scale, WINDOW_HEIGHT * scale))
                self.assertEqual((game.x, game.y), ((width - game.width) // 2,
                                                    (height - game.height) // 2))
                self.turn_num_lock(game, True)
                game.type(DOWN, CLOCKWISE, F5)
                self.assert_window_becomes(game, rendering([DOWN, CLOCKWISE, F5], scale),
                                           "a move, a turn and F5")

                game.type(ESCAPE)
                box = wait_for(lambda: single(game.boxes()), 10, "no farewell box opened")
                expected = box_rendering([DOWN, CLOCKWISE, F5, ESCAPE], 1, scale)[0]
                self.assertEqual(box[1:], (len(expected[0]), len(expected)),
                                 "the farewell box is not at the window's scale")
                game.wait_for_focus(box[0])
                server.key("Return")
                self.assertEqual(end_status(game.process), 0)
                self.assertEqual(game.process.stderr.read(), "")
                server.stop()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
