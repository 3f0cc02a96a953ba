"""Real keypad keys act only with Num Lock on: without it they are arrow and navigation keys,
which the game ignores; so they are with Num Lock on while Shift is held.

A key that changes nothing leaves nothing to wait for, so each round ends with F5 twice,
which recolours the digits: the window must then equal the rendering of everything that
should have acted. X delivers keys in order, so by the time the recolouring shows, the
keypad keys before it have been handled, and any that wrongly acted would show too.
"""

import re
import signal
import sys
import unittest

from support.game import (CLOCKWISE, COUNTERCLOCKWISE, DOWN, F5, KEYSYMS, LEFT, RIGHT, UP,
                          GameTestCase, rendering)
from support.xsession import wait_for

# All six keypad keys the game knows; together they turn two quadrants and bring the frame
# back home.
KEYPAD_ROUND = [DOWN, RIGHT, CLOCKWISE, UP, COUNTERCLOCKWISE, LEFT]


class NumLock(GameTestCase):
    def play_rounds(self, game, num_locks):
        """A keypad round and F5 twice with Num Lock on or off as given, in turn: the window
        must show what acted. The keys that acted."""
        acted = []
        for num_lock in num_locks:
            with self.subTest(num_lock=num_lock):
                self.turn_num_lock(game, num_lock)
                game.type(*KEYPAD_ROUND, F5, F5)
                acted += (KEYPAD_ROUND if num_lock else []) + [F5, F5]
                self.assert_window_becomes(
                    game, rendering(acted),
                    f"keypad keys with Num Lock {'on' if num_lock else 'off'}, then F5 twice")
        return acted

    def test_keypad_keys_change_the_board_only_while_num_lock_is_on(self):
        server = self.start_server()
        game = self.start_game(server)
        game.wait_for_focus()
        self.assertFalse(server.num_lock(), "a new X server starts with Num Lock off")
        self.assertNotEqual(rendering(KEYPAD_ROUND), rendering(),
                            "the keypad keys of a round change the board")

        acted = self.play_rounds(game, (False, True, False))

        with self.subTest(num_lock=True, shift=True):
            self.turn_num_lock(game, True)
            game.server.key(*(f"shift+{KEYSYMS[code]}" for code in KEYPAD_ROUND))
            game.type(F5, F5)
            acted += [F5, F5]
            self.assert_window_becomes(game, rendering(acted),
                                       "keypad keys with Shift and Num Lock on, then F5 twice")

    def test_num_lock_typed_as_the_focus_comes_back_to_a_stopped_game_rules_the_keypad(self):
        """A game too busy to read its events (here stopped, as under heavy load) while the
        focus goes away and comes back and Num Lock is typed: once it goes on, the keypad
        follows the server's Num Lock, on and then off again."""
        server = self.start_server()
        game = self.start_game(server)
        game.wait_for_focus()
        root = int(re.search(r"Window id: (0x[0-9a-f]+)",
                             server.run(["xwininfo", "-root"], check=True)).group(1), 16)

        game.process.send_signal(signal.SIGSTOP)
        self.addCleanup(game.process.send_signal, signal.SIGCONT)  # before it is ended
        wait_for(lambda: process_state(game.process.pid) == "T", 5, "the game did not stop")
        for window in (root, game.window):
            server.run(["xdotool", "windowfocus", str(window)], check=True)
        server.key("Num_Lock")
        self.assertTrue(server.num_lock(), "Num Lock typed while the game was stopped")
        game.process.send_signal(signal.SIGCONT)

        self.play_rounds(game, (True, False))


def process_state(pid):
    """The one-letter state of a process: T while it is stopped."""
    with open(f"/proc/{pid}/stat") as stat:
        return stat.read().rsplit(")", 1)[1].split()[0]


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
