"""Where the keys go: a click or a tap on the game gives it the keys, in a page of its own and
in a frame inside another page (of the same origin or another); while they go elsewhere
(another tab, the page around the frame), a line outside the canvas says so, and the game
takes none of them."""

import sys
import time
import unittest

from support.devtools import CLOCKWISE, DOWN, Frame, Site, type_keys
from support.game import rendering
from support.web import CANVAS_SHOWN, WebTestCase

# A page with the game in a frame, and a button of its own.
HOST = """<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>A page around the game</title></head>
<body style="margin: 0; display: flex">
<button id="elsewhere" style="width: 100px; height: 40px">Elsewhere</button>
<iframe id="game" src="{game}" style="width: 380px; height: 200px; border: 0"></iframe>
</body></html>
"""
NOTE = "The keys are not reaching the game: click or tap it."


class Focus(WebTestCase):
    extra = {"/host.html": HOST.format(game="index.html")}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # The same page around the game, from another origin.
        cls.elsewhere = Site(extra={"/host.html": HOST.format(game=cls.site.url)})
        cls.addClassCleanup(cls.elsewhere.stop)

    def note(self, page):
        """The lost-focus line's text while it shows (outside the canvas), else None."""
        shown = page.evaluate("""(() => {
            const note = document.getElementById('keys-elsewhere');
            if (!note || note.hidden || note.getClientRects().length === 0 ||
                getComputedStyle(note).visibility !== 'visible') return null;
            const line = note.getBoundingClientRect();
            const game = document.getElementById('screen').getBoundingClientRect();
            const apart = line.bottom <= game.top || line.top >= game.bottom ||
                          line.right <= game.left || line.left >= game.right;
            return [note.textContent, apart];
        })()""")
        if shown is None:
            return None
        self.assertTrue(shown[1], "the line covers the game")
        return shown[0]

    def wait_for_note(self, page, showing, what):
        deadline = time.monotonic() + 5
        while (self.note(page) is not None) != showing:
            if time.monotonic() >= deadline:
                self.fail(what)
            time.sleep(0.05)
        if showing:
            self.assertEqual(self.note(page), NOTE)

    def game_point(self, page, frame_offset=(0, 0)):
        x, y = page.evaluate("""(() => {
            const place = document.getElementById('screen').getBoundingClientRect();
            return [place.left + place.width / 2, place.top + place.height / 2];
        })()""")
        return x + frame_offset[0], y + frame_offset[1]

    def test_a_click_gives_the_game_the_keys_and_the_line_shows_while_another_tab_has_them(self):
        page = self.open_game()
        # A tab the browser opened in the background has not the focus yet.
        self.wait_for_note(page, True, "no line while the tab has not the focus")
        page.click(*self.game_point(page))
        self.wait_for_note(page, False, "the line stayed after a click on the game")
        self.assertEqual(page.evaluate("[document.hasFocus(), document.activeElement.id]"),
                         [True, "screen"])
        other = self.browser.new_page()
        self.addCleanup(other.close)
        other.send("Page.bringToFront")
        self.wait_for_note(page, True, "no line while another tab has the keys")
        # Back in front, the window has the focus again and the line goes.
        page.send("Page.bringToFront")
        page.click(*self.game_point(page))
        self.wait_for_note(page, False, "the line stayed after the game had the focus back")
        type_keys(page, [CLOCKWISE])
        self.assert_canvas_becomes(page, rendering([CLOCKWISE]), "a turn after the click")

    def test_in_a_frame_a_click_or_a_tap_gives_the_game_the_keys_the_page_around_takes_them(self):
        for way, host in [("click", self.site), ("tap", self.site), ("click", self.elsewhere),
                          ("tap", self.elsewhere)]:
            with self.subTest(way=way, origin="another" if host is self.elsewhere else "the same"):
                page = self.browser.new_page()
                self.addCleanup(page.close)
                page.send("Emulation.setTouchEmulationEnabled", enabled=way == "tap",
                          maxTouchPoints=1)
                page.open(host.origin + "/host.html")
                game = Frame(page, self.site.origin)
                game.wait_for(CANVAS_SHOWN, 10, "the game did not appear in the frame")
                page.send("Page.bringToFront")
                offset = page.evaluate("(() => { const place = document.getElementById('game')"
                                       ".getBoundingClientRect();"
                                       " return [place.left, place.top]; })()")
                # The page around takes the focus: the game says so and takes no key.
                page.click(50, 20)
                self.wait_for_note(game, True, "no line while the page around has the keys")
                type_keys(page, [CLOCKWISE])
                self.assert_canvas_stays(game, rendering(), "a key typed into the page around")
                x, y = self.game_point(game, offset)
                if way == "tap":
                    page.send("Input.dispatchTouchEvent", type="touchStart",
                              touchPoints=[{"x": x, "y": y}])
                    page.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
                else:
                    page.click(x, y)
                self.wait_for_note(game, False, f"the line stayed after a {way} on the game")
                type_keys(page, [CLOCKWISE])
                self.assert_canvas_becomes(game, rendering([CLOCKWISE]), f"a turn after the {way}")
                page.click(50, 20)
                self.wait_for_note(game, True, "no line after the page around took the keys")
                type_keys(page, [DOWN, CLOCKWISE])
                self.assert_canvas_stays(game, rendering([CLOCKWISE]),
                                         "keys typed into the page around")

if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
