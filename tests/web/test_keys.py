"""Keys typed into the page through the DevTools protocol, as a keyboard sends them: the
game takes its keys by physical key and shows what the headless game shows after the same
keys; the keypad does nothing with Num Lock off, nor do keys the game has no use for. The
arrow layout, chosen through the page's swivletSetKeys, makes the arrows, Enter and the right
Shift send the keypad's codes from the next key on, and the page remembers it."""

import sys
import unittest

from support.devtools import (CLOCKWISE, COUNTERCLOCKWISE, DOWN, ESCAPE, F1, F5, KEYS, LEFT,
                              NUM_LOCK_OFF, RETURN, RIGHT, SKIN1, SKIN2, SKIN3, SKIN4, UP,
                              type_keys)
from support.game import rendering
from support.web import WebTestCase

MOVES_AND_TURNS = [CLOCKWISE, DOWN, COUNTERCLOCKWISE, RIGHT, CLOCKWISE, UP, CLOCKWISE, LEFT,
                   DOWN, COUNTERCLOCKWISE]

# Keys the game has no use for, as the browser reports them: (code, key, virtual key,
# location, modifiers).
UNUSED = [("Digit5", "5", 53, 0, 0), ("Digit0", "0", 48, 0, 0), ("KeyA", "a", 65, 0, 0),
          ("Numpad9", "9", 105, 3, 0), ("Numpad1", "1", 97, 3, 0), ("ArrowDown", "ArrowDown",
                                                                      40, 0, 0),
          ("ArrowRight", "ArrowRight", 39, 0, 0), ("F2", "F2", 113, 0, 0),
          ("Enter", "Enter", 13, 0, 0), ("Space", " ", 32, 0, 0)]
SHIFT = 8  # the DevTools protocol's modifier bit for Shift

# The keys as a browser that reports no code (Android's) sends them: the key and where it is.
WITHOUT_CODE = {game_key: ("", key, virtual_key, location)
                for game_key, (_, key, virtual_key, location) in KEYS.items()}
# The main row's 5 … 8 report the same keys as the keypad's moves and turns, but at location
# 0: they are not the game's.
MAIN_ROW_LIKE_THE_KEYPAD = [("", digit, 48 + int(digit), 0) for digit in "5678"]
# The arrow layout's keys as the browser reports them (the right Shift at location 2).
ARROWS = {
    DOWN: ("ArrowDown", "ArrowDown", 40, 0), LEFT: ("ArrowLeft", "ArrowLeft", 37, 0),
    CLOCKWISE: ("Enter", "Enter", 13, 0), RIGHT: ("ArrowRight", "ArrowRight", 39, 0),
    COUNTERCLOCKWISE: ("ShiftRight", "Shift", 16, 2), UP: ("ArrowUp", "ArrowUp", 38, 0),
}


class Keys(WebTestCase):
    def test_moves_and_turns_leave_the_board_the_headless_game_shows_after_them(self):
        page = self.open_game()
        type_keys(page, MOVES_AND_TURNS)
        self.assert_canvas_becomes(page, rendering(MOVES_AND_TURNS), "after moves and turns")

    def test_the_keypad_with_num_lock_off_and_unused_keys_do_nothing(self):
        page = self.open_game()
        type_keys(page, MOVES_AND_TURNS, NUM_LOCK_OFF)
        for key in UNUSED:
            page.key(*key)
        # The page still takes the game's keys, and the keys before did nothing: the board is
        # what one turn alone makes of the start board.
        type_keys(page, [CLOCKWISE])
        self.assert_canvas_becomes(page, rendering([CLOCKWISE]),
                                   "one turn after keys the game does not take")

    def test_keys_without_a_code_play_by_their_key_and_the_keypad_by_its_location(self):
        page = self.open_game()
        type_keys(page, MOVES_AND_TURNS, WITHOUT_CODE)
        for key in MAIN_ROW_LIKE_THE_KEYPAD:
            page.key(*key)
        # The keypad with Num Lock off, without a code either: navigation keys at location 3.
        type_keys(page, [UP, LEFT], {code: ("",) + NUM_LOCK_OFF[code][1:] for code in (UP, LEFT)})
        type_keys(page, [SKIN3, F5], WITHOUT_CODE)
        self.assert_canvas_becomes(page, rendering(MOVES_AND_TURNS + [SKIN3, F5]),
                                   "after moves, turns, picture 3 and F5 without codes")
        # Escape opens the farewell box; Return without a code closes it.
        type_keys(page, [ESCAPE], WITHOUT_CODE)
        self.wait_for_box(page, "farewell box")
        page.key("", *RETURN[1:])
        page.wait_for("!document.getElementById('ended').hidden", 5,
                      "Return without a code did not close the box")
        codes = page.evaluate("[...new Set(swivletTest.keys.map(k => k[0]))]")
        self.assertEqual(codes, [""], "the browser gave the events codes after all")
    def test_the_arrow_layout_is_chosen_at_once_and_remembered_for_the_next_visit(self):
        page = self.open_game()
        self.addCleanup(page.evaluate, "localStorage.clear()")  # the next tests' default
        self.assertEqual(page.evaluate("swivletKeys()"), "keypad")
        type_keys(page, MOVES_AND_TURNS, ARROWS)
        type_keys(page, [F5])
        self.assert_canvas_becomes(page, rendering([F5]), "the arrow layout's keys, off, then F5")

        self.assertEqual(page.evaluate("swivletSetKeys('arrows')"), "arrows")
        self.assertEqual(page.evaluate("swivletSetKeys('qwerty')"), "arrows", "a bad value")
        type_keys(page, MOVES_AND_TURNS[:4], ARROWS)
        self.assert_canvas_becomes(page, rendering([F5] + MOVES_AND_TURNS[:4]),
                                   "the arrow layout, on from the next key")

        # A new visit: the layout holds, the keypad works beside it, and the browser scrolls
        # nothing on the arrows.
        page = self.open_game()
        self.assertEqual(page.evaluate("swivletKeys()"), "arrows")
        type_keys(page, MOVES_AND_TURNS[:5], ARROWS)
        type_keys(page, MOVES_AND_TURNS[5:])
        self.assert_canvas_becomes(page, rendering(MOVES_AND_TURNS),
                                   "moves and turns on the arrow layout, then on the keypad")
        prevented = page.evaluate("swivletTest.keys.filter(k => k[0].startsWith('Arrow'))"
                                  ".map(k => k[1])")
        arrows = [code for code in MOVES_AND_TURNS[:5] if ARROWS[code][0].startswith("Arrow")]
        self.assertEqual(prevented, [True] * len(arrows),
                         "the arrows kept the browser's own actions")

        self.assertEqual(page.evaluate("swivletSetKeys('keypad')"), "keypad")
        type_keys(page, MOVES_AND_TURNS, ARROWS)
        type_keys(page, [F5])
        self.assert_canvas_becomes(page, rendering(MOVES_AND_TURNS + [F5]),
                                   "the arrow layout's keys, off again, then F5")
        self.assertEqual(page.evaluate("localStorage.getItem('swivlet.keys')"), "keypad")

    def test_keys_1_to_4_switch_the_pictures_with_or_without_shift(self):
        page = self.open_game()
        for skin in (SKIN2, SKIN3, SKIN4, SKIN1, SKIN3):
            type_keys(page, [skin])
            self.assert_canvas_becomes(page, rendering([skin]), f"picture {skin - 48}")
        code, _, virtual_key, location = KEYS[SKIN2]
        page.key(code, "@", virtual_key, location, SHIFT)  # Shift+2 on a US layout
        self.assert_canvas_becomes(page, rendering([SKIN2]), "picture 2 with Shift held")

    def test_f5_steps_the_colour_and_f1_scrambles_without_the_browser_acting_on_them(self):
        page = self.open_game()
        presses = []
        for key in (F5, F5, F5, F1):
            type_keys(page, [key])
            presses.append(key)
            self.assert_canvas_becomes(page, rendering(presses), f"after {presses}")
        prevented = page.evaluate("swivletTest.keys.filter(k => k[0] === 'F1' || k[0] === 'F5')"
                                  ".map(k => k[1])")
        self.assertEqual(prevented, [True] * 4, "F1 and F5 kept the browser's own actions")
        self.assertEqual(page.evaluate("performance.getEntriesByType('navigation').length"), 1)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
