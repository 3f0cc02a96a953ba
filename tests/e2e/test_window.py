"""The game in a real window on the X server of $DISPLAY: placed, sized and ended cleanly."""

import os
import signal
import sys
import unittest

from support.xsession import XServer, end_status

GAME = os.environ.get("SWIVLET", "build/swivlet")


class RealWindow(unittest.TestCase):
    def setUp(self):
        self.x = XServer.shared()

    def test_the_window_is_centred_at_179_by_98_and_ends_with_status_0_on_sigterm(self):
        game = self.x.start(GAME)
        try:
            # Other tests may run games on this server too: find this game's own window.
            window = self.x.wait_for_window("Swivlet", width=179, pid=game.pid)
            _, _, w, h, x, y = window
            self.assertEqual((w, h), (179, 98))
            self.assertEqual(x, (self.x.width - 179) // 2)
            self.assertEqual(y, (self.x.height - 98) // 2)
            game.send_signal(signal.SIGTERM)
            self.assertEqual(end_status(game), 0)
            self.assertEqual(game.stderr.read(), "")
        finally:
            if game.poll() is None:
                game.kill()
                game.wait()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
