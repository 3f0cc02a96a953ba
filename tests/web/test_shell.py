"""The page around the game: its words and the Num Lock hint, the on-screen keys (shown by
default on a touch screen, behind a toggle with a mouse; each press is one key of the game,
and while a box is open it reaches only the box), and colours that follow the player's
scheme and contrast while the game's pixels stay the same."""

import json
import sys
import unittest

from support.devtools import (CLOCKWISE, COUNTERCLOCKWISE, DOWN, ESCAPE, F1, F5, KEYS, LEFT,
                              NUM_LOCK_OFF, RIGHT, SKIN3, UP, type_keys)
from support.game import WINDOW_WIDTH, rendering, start_board
from support.solver import shortest_solution
from support.web import BOX_OPEN, CANVAS_SHOWN, HOOKS, WebTestCase

# The on-screen key that sends each of the game's keys.
PAD = {UP: "Numpad8", DOWN: "Numpad2", LEFT: "Numpad4", RIGHT: "Numpad6",
       CLOCKWISE: "Numpad5", COUNTERCLOCKWISE: "Numpad7", F1: "F1", F5: "F5",
       SKIN3: "Digit3", ESCAPE: "Escape"}
HINT_SHOWN = "!document.getElementById('numlock').hidden"
PAD_SHOWN = "!document.getElementById('pad').hidden"
FOCUS = "document.activeElement && document.activeElement.id"


def middle(page, selector):
    """The middle of the element `selector` on the page, in CSS pixels."""
    return page.evaluate(f"""(() => {{
        const place = document.querySelector({json.dumps(selector)}).getBoundingClientRect();
        return [place.left + place.width / 2, place.top + place.height / 2];
    }})()""")


def visible_point(page, selector):
    """A point where the element `selector` shows, not covered by anything (an open box):
    the first of a grid over it, in CSS pixels."""
    point = page.evaluate(f"""(() => {{
        const element = document.querySelector({json.dumps(selector)});
        const place = element.getBoundingClientRect();
        for (let y = 0.9; y > 0.05; y -= 0.2) {{
            for (let x = 0.1; x < 1; x += 0.2) {{
                const at = [place.left + x * place.width, place.top + y * place.height];
                if (element.contains(document.elementFromPoint(at[0], at[1]))) return at;
            }}
        }}
        return null;
    }})()""")
    if point is None:
        raise AssertionError(f"{selector} is covered")
    return point


def pad_button(code):
    return f"#pad button[data-code='{code}']"


def luminance(colour):
    """The relative luminance of a CSS rgb() colour."""
    channels = [int(part) / 255 for part in colour[colour.index("(") + 1:-1].split(",")[:3]]
    linear = [c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4 for c in channels]
    return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2]


def contrast(first, second):
    lighter, darker = sorted((luminance(first), luminance(second)), reverse=True)
    return (lighter + 0.05) / (darker + 0.05)


# The scale the page gives the game's window in the desktop's window below.
SCALE = 3


class WithAMouse(WebTestCase):
    scale = 1

    def open_game(self, before=""):
        page = super().open_game(before)
        # A desktop's window, room for the whole page; the game's at scale 3 in it.
        page.send("Emulation.setDeviceMetricsOverride", width=1280, height=650,
                  deviceScaleFactor=1, mobile=False)
        page.wait_for(f"document.getElementById('screen').width === {WINDOW_WIDTH * SCALE}", 10,
                      f"the game's window did not come to scale {SCALE}")
        return page

    def test_the_page_says_what_to_do_and_the_hint_follows_num_lock(self):
        page = self.open_game()
        words = page.evaluate("""(() => {
            const text = (id) => document.getElementById(id).innerText.replace(/\\s+/g, ' ');
            const canvas = document.getElementById('screen').getBoundingClientRect();
            const outside = ['about', 'help'].every((id) => {
                const place = document.getElementById(id).getBoundingClientRect();
                return place.height > 0 && (place.bottom <= canvas.top ||
                                            place.top >= canvas.bottom);
            });
            return [document.querySelector('h1').innerText, text('goal'), text('keys'),
                    outside];
        })()""")
        name, goal, keys, outside = words
        self.assertEqual(name, "Swivlet")
        self.assertRegex(goal, r"1 to 9.*score runs down from the start")
        for needed in ("Num Lock on", "8 2 4 6 move", "5 turns it clockwise",
                       "7 counterclockwise", "F1 new scramble", "F5 colour", "1–4 pictures",
                       "Esc quits"):
            self.assertIn(needed, keys)
        self.assertTrue(outside, "the words are not beside the game's window")
        self.assertFalse(page.evaluate(HINT_SHOWN), "the hint shows before any key")
        # Keys that say nothing about Num Lock leave the hint hidden: the main block's arrows
        # and digits, the keypad's Enter and its operators (which do not change with it).
        for key in [("ArrowUp", "ArrowUp", 38, 0), ("Digit5", "5", 53, 0),
                    ("NumpadEnter", "Enter", 13, 3), ("NumpadAdd", "+", 107, 3), KEYS[F5]]:
            page.key(*key)
            self.assertFalse(page.evaluate(HINT_SHOWN), f"{key} showed the Num Lock hint")
        for code, key in NUM_LOCK_OFF.items():
            with self.subTest(key=key):
                page.key(*key)
                self.assertTrue(page.evaluate(HINT_SHOWN), f"no hint after {key}")
                self.assertRegex(page.evaluate("document.getElementById('numlock').innerText"),
                                 r"^Num Lock is off")
                page.key(*KEYS[LEFT])  # the keypad's digits: Num Lock is on again
                self.assertFalse(page.evaluate(HINT_SHOWN), f"the hint stayed after {key}")
        # A keypad key without its code (as some browsers send it) shows it too.
        page.send("Input.dispatchKeyEvent", type="rawKeyDown", code="", key="Home",
                  windowsVirtualKeyCode=36, isKeypad=True)
        self.assertTrue(page.evaluate(HINT_SHOWN), "no hint after a keypad Home without code")

    def test_a_click_shows_the_keys_whose_clicks_play_as_the_keyboard_without_taking_focus(self):
        page = self.open_game()
        self.assert_canvas_becomes(page, rendering(scale=SCALE), "the start board")
        self.assertFalse(page.evaluate(PAD_SHOWN), "the keypad shows for a mouse")
        self.assertEqual(page.evaluate(FOCUS), "screen")
        page.click(*middle(page, "#pad-toggle"))
        self.assertTrue(page.evaluate(PAD_SHOWN), "the toggle did not show the keypad")
        self.assertEqual(page.evaluate("document.getElementById('pad-toggle')"
                                       ".getAttribute('aria-pressed')"), "true")
        # One click is one key: the board is what those keys make of the start board.
        clicks = [CLOCKWISE, DOWN, COUNTERCLOCKWISE, RIGHT, UP, LEFT, F5, SKIN3, F1]
        for done, key in enumerate(clicks, 1):
            page.click(*middle(page, pad_button(PAD[key])))
            self.assert_canvas_becomes(page, rendering(clicks[:done], scale=SCALE),
                                       f"after clicking {clicks[:done]}")
        self.assertEqual(page.evaluate(FOCUS), "screen", "a click took the keys from the game")
        type_keys(page, [CLOCKWISE])  # the keyboard still plays
        self.assert_canvas_becomes(page, rendering(clicks + [CLOCKWISE], scale=SCALE),
                                   "a key after clicks")
        # Quit opens the farewell box; the keypad's moves then reach only the box, and its
        # Esc closes it as the keyboard's does. (In a narrower window, where the keys stand
        # below the game and not beside it under the box.)
        before = rendering(clicks + [CLOCKWISE], scale=SCALE)
        page.view(800, 650, 1)
        page.click(*middle(page, pad_button("Escape")))
        page.wait_for(BOX_OPEN, 5, "Quit opened no box")
        for key in (COUNTERCLOCKWISE, DOWN, SKIN3):
            page.click(*visible_point(page, pad_button(PAD[key])))
        self.assert_canvas_stays(page, before, "clicks on the keypad while the box is open")
        self.assertTrue(page.evaluate(BOX_OPEN))
        page.click(*visible_point(page, pad_button("Escape")))
        page.wait_for("!document.getElementById('ended').hidden", 5, "Esc did not close it")
        self.assertEqual(self.ended(page), 0)
        page.click(*middle(page, "#pad-toggle"))
        self.assertFalse(page.evaluate(PAD_SHOWN), "the toggle did not hide the keypad")

    def test_the_keys_toggle_shows_the_stored_layout_and_switches_it_through_the_key_map(self):
        # The key map's switch, as the game's program gives it, stores the choice; the stand-in
        # here does only that, so the toggle is seen to show what is stored.
        page = self.open_game(before="""
            localStorage.setItem('swivlet.keys', 'arrows');
            if (typeof window.swivletSetKeys !== 'function') {
                window.swivletSetKeys = (keys) => localStorage.setItem('swivlet.keys', keys);
            }""")
        pressed = ("(() => { const toggle = document.getElementById('keys-toggle');"
                   " return toggle.hidden ? null : toggle.getAttribute('aria-pressed'); })()")
        page.wait_for(f"{pressed} !== null", 5, "no toggle for keys without a keypad")
        self.assertEqual(page.evaluate("document.getElementById('keys-toggle').innerText"),
                         "Keys without a keypad")
        self.assertEqual(page.evaluate(pressed), "true", "the stored layout is not shown")
        for stored in ("keypad", "arrows", "keypad"):
            page.click(*middle(page, "#keys-toggle"))
            self.assertEqual(page.evaluate("localStorage.getItem('swivlet.keys')"), stored)
            self.assertEqual(page.evaluate(pressed), str(stored == "arrows").lower())
        self.assertEqual(page.evaluate(FOCUS), "screen", "the toggle took the game's keys")

    def test_the_surround_follows_scheme_and_contrast_and_the_game_looks_the_same(self):
        page = self.open_game()
        start = rendering(scale=SCALE)
        seen = {}
        for scheme in ("light", "dark"):
            for more in (False, True):
                with self.subTest(scheme=scheme, more_contrast=more):
                    page.send("Emulation.setEmulatedMedia", features=[
                        {"name": "prefers-color-scheme", "value": scheme},
                        {"name": "prefers-contrast", "value": "more" if more else ""}])
                    back, text, soft, key, key_text = page.evaluate("""(() => {
                        const style = (selector) => getComputedStyle(
                            document.querySelector(selector));
                        return [style('body').backgroundColor, style('body').color,
                                style('#goal').color, style('#pad-toggle').backgroundColor,
                                style('#pad-toggle').color];
                    })()""")
                    seen[(scheme, more)] = back
                    least = 7 if more else 4.5
                    self.assertGreaterEqual(contrast(back, text), least, (back, text))
                    self.assertGreaterEqual(contrast(back, soft), least, (back, soft))
                    self.assertGreaterEqual(contrast(key, key_text), least, (key, key_text))
                    dark = luminance(back) < 0.2
                    self.assertEqual(dark, scheme == "dark", back)
                    self.assert_canvas_stays(page, start, "the game's window", seconds=0.1)
        self.assertEqual(len(set(seen.values())), 4, seen)


class OnATouchScreen(WebTestCase):
    """A phone: 390 × 844 CSS pixels at three device pixels each, touch only."""

    def open_phone(self):
        page = self.browser.new_page()
        self.addCleanup(page.close)
        page.send("Emulation.setDeviceMetricsOverride", width=390, height=844,
                  deviceScaleFactor=3, mobile=True)
        page.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        page.before_load(HOOKS)
        page.open(self.site.url)
        page.wait_for(CANVAS_SHOWN, 10, "the game's window did not appear on the page")
        return page

    def tap(self, page, x, y):
        page.send("Input.dispatchTouchEvent", type="touchStart",
                  touchPoints=[{"x": x, "y": y}])
        page.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def tap_ok(self, page):
        x, y = page.evaluate("""(() => {
            const canvas = document.getElementById('box-pixels');
            const place = canvas.getBoundingClientRect();
            const [left, top, width, height] = canvas.dataset.ok.split(',').map(Number);
            const css = place.width / canvas.width;
            return [place.left + (left + width / 2) * css, place.top + (top + height / 2) * css];
        })()""")
        self.tap(page, x, y)

    def test_a_shortest_solution_tapped_on_the_keys_solves_and_ok_tapped_closes_both_boxes(self):
        page = self.open_phone()
        self.assertTrue(page.evaluate("matchMedia('(pointer: coarse)').matches"))
        self.assertTrue(page.evaluate(PAD_SHOWN), "no keypad on a touch screen")
        sizes = page.evaluate("""[...document.querySelectorAll('#pad button, #toggles button')]
            .filter((button) => !button.hidden)
            .map((button) => { const place = button.getBoundingClientRect();
                               return [button.dataset.code || button.id,
                                       place.width, place.height]; })""")
        self.assertGreaterEqual(len(sizes), 14, sizes)  # 13 keys and the toggles
        for name, width, height in sizes:
            self.assertTrue(width >= 44 and height >= 44, f"{name}: {width} × {height}")
        # No zoom on a double tap, no selection, no scrolling from a swipe on the keys.
        self.assertEqual(page.evaluate("""(() => {
            const style = getComputedStyle(document.getElementById('pad'));
            return [style.touchAction, style.userSelect,
                    getComputedStyle(document.body).touchAction];
        })()"""), ["none", "none", "manipulation"])
        solution = shortest_solution(start_board())
        for done, key in enumerate(solution):
            self.tap(page, *middle(page, pad_button(PAD[key])))
            if done == 0:
                self.assertEqual(page.evaluate(FOCUS), "screen", "a tap took the game's keys")
        score = self.wait_for_box(page, "score box")
        self.assertRegex(score, r"^You got -?\d+ points!$")
        self.tap_ok(page)
        self.assertRegex(self.wait_for_box(page, "end box", other_than=score),
                         r"^Thanks for playing Swivlet!")
        self.tap_ok(page)
        page.wait_for("!document.getElementById('ended').hidden", 5, "the game did not end")
        self.assertEqual(self.ended(page), 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
