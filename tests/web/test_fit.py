"""The page on the screens players have, judged by screenshots of the screen (device pixels):
a box takes the largest scale up to the window's at which it lies wholly in the view with a
margin (both boxes, at phones' and desktops' sizes, ratios 1 to 4, after a zoom and after a
resize while it is open); the screen shows the canvases' own pixels at every ratio; a resize
or a zoom is drawn within a frame, a box open or not; and the words around the game keep it
in place and name the keys of the layout in use."""

import json
import sys
import time
import unittest

import numpy

from support.devtools import ESCAPE, KEYS, LEFT, NUM_LOCK_OFF, RETURN, type_keys
from support.game import WINDOW_WIDTH, start_board
from support.game import describe_difference
from support.screen import canvas, pixels, placed, screenshot, where_shown
from support.solver import shortest_solution
from support.web import WebTestCase, box_rendering, set_viewport

# The room a box leaves around it in the view, in CSS pixels.
MARGIN = 8
FAREWELL = ((ESCAPE,), 1)
# Screens (CSS width, height, device-pixel ratio); a pair: opened at the first, then zoomed
# to the second (a zoom to 200 % halves the CSS size and doubles the ratio).
SCREENS = [
    (320, 200, 1),  # too small for a box even at scale 1: it scrolls
    (390, 844, 3),  # a phone
    (1280, 800, 1),  # a laptop
    (800, 600, 1),
    (412, 915, 2.625),
    (1366, 768, 1.25),
    (1280, 800, 1.5),
    (360, 640, 4),
    (1920, 1080, 2),
    ((1280, 800, 1), (640, 400, 2)),  # zoomed to 200 %
    ((390, 844, 3), (312, 675, 3.75)),  # zoomed to 125 %
]
# The ratios and sizes at which the screen must show the canvases' own pixels.
RATIOS = [1, 1.25, 1.5, 2, 2.625, 3, 3.5]
SIZES = [(390, 844), (1280, 800)]
# Desktops' windows, where the toggles must stay in view beside the on-screen keys.
DESKTOPS = [(1280, 800, 1), (1366, 768, 1), (1024, 768, 1), (1920, 1080, 1)]


def solved_keys():
    """A shortest solution, its last key after the solved check has started (a second)."""
    solution = shortest_solution(start_board())
    return tuple(solution[:-1]) + ((solution[-1], 1100),)


def rect(page, selector):
    return page.evaluate(f"""(() => {{
        const place = document.querySelector({json.dumps(selector)}).getBoundingClientRect();
        return [place.left, place.top, place.right, place.bottom];
    }})()""")


def view(page):
    """The view's CSS width and height (less any scroll bar), and the device-pixel ratio."""
    return page.evaluate("[document.documentElement.clientWidth,"
                         " document.documentElement.clientHeight, devicePixelRatio]")


class Fit(WebTestCase):
    def open_at(self, screen):
        """A game on `screen`, or on the first of a pair and then zoomed to the second."""
        if isinstance(screen[0], tuple):
            page = self.open_game(viewport=screen[0])
            page.view(*screen[1])
            return page
        return self.open_game(viewport=screen)

    def wait_for_stable(self, page, expression, what, timeout=5):
        """The value of `expression` once it has stayed the same for a few polls."""
        deadline = time.monotonic() + timeout
        last, same = None, 0
        while same < 3:
            now = page.evaluate(expression)
            same = same + 1 if now == last else 0
            last = now
            if time.monotonic() >= deadline:
                self.fail(f"{what} did not settle: {now}")
            time.sleep(0.05)
        return last

    def assert_shown_exactly(self, page, element, what, timeout=3):
        """The screen shows the canvas `element`'s own pixels exactly at its place (polled
        until `timeout`, for a layout that is still settling)."""
        deadline = time.monotonic() + timeout
        while True:
            own = canvas(page, element)
            left, top, right, bottom = placed(page, element)
            # The shot of the canvas's place and a little more, in the view.
            width, height, ratio = view(page)
            clip = [max(0, int(left / ratio) - 2), max(0, int(top / ratio) - 2),
                    min(width, int(right / ratio) + 3), min(height, int(bottom / ratio) + 3)]
            left, top = left - clip[0] * ratio, top - clip[1] * ratio
            found, differ = where_shown(screenshot(page, clip), own, (left, top))
            if found is not None and abs(found[0] - left) < 1 and abs(found[1] - top) < 1:
                return
            if time.monotonic() >= deadline:
                self.fail(f"{what}: the screen does not show the canvas's pixels at its place "
                          f"({left}, {top}) device pixels; {differ} of {own.size} differ "
                          f"at the best place near it" if found is None else
                          f"{what}: shown at {found}, not at its place ({left}, {top})")
            time.sleep(0.1)

    def assert_box_fits(self, page, keys, number, what):
        """The open box is at the largest scale up to the window's that fits the view with
        the margin (1 when none does, and then it scrolls), shows its whole text as the
        game draws it, pixel for pixel on the screen, and no horizontal scroll bar shows."""
        unit = box_rendering(keys, number)
        unit_width, unit_height = len(unit[0]), len(unit)
        size = self.wait_for_stable(
            page, "[document.getElementById('box-pixels').width,"
                  " document.getElementById('box-pixels').height,"
                  " document.getElementById('screen').width]", f"{what}: the box's size")
        width, height, window = size
        self.assertEqual(width % unit_width, 0, f"{what}: a box {width} pixels wide")
        scale = width // unit_width
        self.assertEqual(height, unit_height * scale, f"{what}: the box's height")
        window_scale = window // WINDOW_WIDTH
        self.assertLessEqual(scale, window_scale, f"{what}: the box is larger than the window")
        css_width, css_height, ratio = view(page)
        room = (int((css_width - 2 * MARGIN) * ratio), int((css_height - 2 * MARGIN) * ratio))
        fits = unit_width <= room[0] and unit_height <= room[1]
        if fits:
            self.assertTrue(unit_width * scale <= room[0] and unit_height * scale <= room[1],
                            f"{what}: a box at scale {scale} does not fit a room of {room}")
            self.assertTrue(scale == window_scale or unit_width * (scale + 1) > room[0] or
                            unit_height * (scale + 1) > room[1],
                            f"{what}: scale {scale + 1} would fit a room of {room} too")
        else:
            self.assertEqual(scale, 1, f"{what}: no scale fits, the box is not at 1")
        expected = pixels(box_rendering(keys, number, scale))
        deadline = time.monotonic() + 5
        while not numpy.array_equal(canvas(page, "box-pixels"), expected):
            if time.monotonic() >= deadline:
                self.fail(f"{what}: the box at scale {scale}: " + describe_difference(
                    page.canvas("box-pixels"), box_rendering(keys, number, scale)))
            time.sleep(0.05)
        scrolls = page.evaluate("""(() => {
            const page = document.documentElement, layer = document.getElementById('box');
            return [page.scrollWidth > page.clientWidth, layer.scrollWidth > layer.clientWidth,
                    layer.scrollHeight > layer.clientHeight];
        })()""")
        if not fits:
            self.assertTrue(scrolls[1] or scrolls[2], f"{what}: a box larger than the view "
                                                      "does not scroll")
            return
        self.assertEqual(scrolls, [False, False, False], f"{what}: a scroll bar shows "
                                                         "(page across, box across, box down)")
        left, top, right, bottom = rect(page, "#box-pixels")
        self.assertTrue(left >= 0 and top >= 0 and right <= css_width and bottom <= css_height,
                        f"{what}: the box lies at {(left, top, right, bottom)} in a view of "
                        f"{(css_width, css_height)}")
        self.assert_shown_exactly(page, "box-pixels", f"{what}: the box")

    def test_the_farewell_box_fits_every_view_and_shows_whole_on_the_screen(self):
        for screen in SCREENS:
            with self.subTest(screen=screen):
                page = self.open_at(screen)
                type_keys(page, [ESCAPE])
                self.wait_for_box(page, "farewell box")
                self.assert_box_fits(page, *FAREWELL, f"the farewell box on {screen}")
                page.close()

    def test_the_end_box_fits_the_views_it_opens_in_and_every_view_it_is_resized_to(self):
        keys = solved_keys()
        for first in [(390, 844, 3), (1280, 800, 1)]:
            with self.subTest(opened_on=first):
                page = self.open_game(viewport=first)
                type_keys(page, [key[0] if isinstance(key, tuple) else key for key in keys])
                score = self.wait_for_box(page, "score box")
                page.key(*RETURN)
                self.wait_for_box(page, "end box", other_than=score)
                self.assert_box_fits(page, keys, 2, f"the end box opened on {first}")
                if first != (390, 844, 3):
                    continue
                # Resized and zoomed while it is open: the box is drawn anew to fit.
                for screen in SCREENS:
                    screen = screen[1] if isinstance(screen[0], tuple) else screen
                    set_viewport(page, *screen)
                    page.wait_for(f"innerWidth === {screen[0]} && "
                                  f"devicePixelRatio === {screen[2]}", 5, "no new view")
                    self.assert_box_fits(page, keys, 2, f"the end box resized to {screen}")

    def test_the_screen_shows_the_canvases_own_pixels_at_every_ratio_and_layout(self):
        for width, height in SIZES:
            for ratio in RATIOS:
                with self.subTest(size=(width, height), ratio=ratio):
                    page = self.open_game(viewport=(width, height, ratio))
                    self.assert_shown_exactly(page, "screen", "the window")
                    # Another layout: the on-screen keys shown.
                    page.click(*self.middle(page, "#pad-toggle"))
                    page.wait_for("!document.getElementById('pad').hidden", 5, "no keys")
                    self.assert_shown_exactly(page, "screen", "the window with the keys")
                    type_keys(page, [ESCAPE])
                    self.wait_for_box(page, "farewell box")
                    self.assert_shown_exactly(page, "box-pixels", "the farewell box")
                    page.close()
        # The ratio changed on a page as it is (a zoom, the window moved to another screen):
        # the window, and then the box over it, stand on whole pixels again.
        page = self.open_game(viewport=(390, 844, 1))
        # (The quick reading of a canvas's pixels is getImageData's.)
        self.assertTrue(numpy.array_equal(canvas(page, "screen"), pixels(page.canvas())))
        for element in ["screen", "box-pixels"]:
            if element == "box-pixels":
                type_keys(page, [ESCAPE])
                self.wait_for_box(page, "farewell box")
            for ratio in RATIOS[1:] + RATIOS[:1]:
                with self.subTest(changed_to=ratio, shown=element):
                    set_viewport(page, 390, 844, ratio)
                    page.wait_for(f"devicePixelRatio === {ratio}", 5, "no new ratio")
                    self.assert_shown_exactly(page, element, f"{element} at {ratio}")

    def middle(self, page, selector):
        left, top, right, bottom = rect(page, selector)
        return (left + right) / 2, (top + bottom) / 2


# Counts the page's frames, and notes the frame of the last resize event (or change of the
# ratio) and of each change of a canvas's size.
FRAMES = """
window.swivletFrames = {count: 0, resized: null, drawn: {}, ratio: null};
(() => {
  const tick = () => { swivletFrames.count++; requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
  const resized = () => { swivletFrames.resized = swivletFrames.count; };
  window.addEventListener('resize', resized, true);
  // A zoom that keeps the view's CSS size sends no resize event: its new ratio tells.
  const watchRatio = () => {
    // (Held: a query no one holds may go, and its listener with it.)
    swivletFrames.ratio = matchMedia(`(resolution: ${devicePixelRatio}dppx)`);
    swivletFrames.ratio.addEventListener('change', () => {
      resized();
      watchRatio();
    }, {once: true});
  };
  watchRatio();
  document.addEventListener('DOMContentLoaded', () => {
    const noted = new MutationObserver((changes) => changes.forEach((change) => {
      swivletFrames.drawn[change.target.id] = swivletFrames.count;
    }));
    for (const id of ['screen', 'box-pixels']) {
      noted.observe(document.getElementById(id), {attributes: true, attributeFilter: ['width']});
    }
  });
})();
"""


class Redraw(WebTestCase):
    def assert_drawn_within_a_frame(self, page, screen, canvases, what):
        """After a quiet second (the game's timers may then wait), the view becomes `screen`:
        each of `canvases` is drawn at its new size before the page's next frame."""
        time.sleep(1.2)
        page.evaluate("swivletFrames.drawn = {}; swivletFrames.resized = null")
        set_viewport(page, *screen)
        condition = " && ".join(f"swivletFrames.drawn[{json.dumps(c)}] !== undefined"
                                for c in canvases)
        page.wait_for(f"swivletFrames.resized !== null && {condition}", 5,
                      f"{what}: not drawn anew")
        resized, drawn = page.evaluate("[swivletFrames.resized, swivletFrames.drawn]")
        self.frames.append((what, {canvas: drawn[canvas] - resized for canvas in canvases}))
        for canvas in canvases:
            self.assertLessEqual(drawn[canvas] - resized, 1,
                                 f"{what}: {canvas} drawn {drawn[canvas] - resized} frames "
                                 "after the resize")

    def test_a_resize_or_a_zoom_is_drawn_within_a_frame_with_a_box_open_or_not(self):
        self.frames = []
        page = self.open_game(before=FRAMES, viewport=(800, 600, 1))
        page.send("Page.bringToFront")
        # The labels' glyphs of each scale come first, once: what is timed is the page's own
        # turn to draw, not the fetch of a file from the server, which on a loaded machine
        # may take longer than a frame.
        for screen in [(1280, 800, 1), (320, 200, 1), (160, 100, 2), (800, 600, 1)]:
            width = page.evaluate("document.getElementById('screen').width")
            set_viewport(page, *screen)
            page.wait_for(f"document.getElementById('screen').width !== {width}", 5,
                          f"the window was not drawn anew for {screen}")
        # Each change takes the window (and the box) to another scale.
        self.assert_drawn_within_a_frame(page, (1280, 800, 1), ["screen"], "a larger window")
        self.assert_drawn_within_a_frame(page, (320, 200, 1), ["screen"], "a smaller window")
        self.assert_drawn_within_a_frame(page, (160, 100, 2), ["screen"], "a zoom to 200 %")
        type_keys(page, [ESCAPE])
        self.wait_for_box(page, "farewell box")
        self.assert_drawn_within_a_frame(page, (1280, 800, 1), ["screen", "box-pixels"],
                                         "a larger window, the box open")
        self.assert_drawn_within_a_frame(page, (800, 600, 1), ["screen", "box-pixels"],
                                         "a smaller window, the box open")
        print(f"frames from the change to the new size: {self.frames}", file=sys.stderr)


class Words(WebTestCase):
    wait_for_stable = Fit.wait_for_stable

    def test_the_hint_and_the_keys_line_take_their_room_without_moving_the_game(self):
        for screen in [(1280, 800, 1), (390, 844, 3)]:
            with self.subTest(screen=screen):
                page = self.open_game(viewport=screen)
                where = "document.getElementById('screen').getBoundingClientRect().toJSON()"
                before = self.wait_for_stable(page, where, "the game's place")
                page.key(*NUM_LOCK_OFF[LEFT])
                page.wait_for("!document.getElementById('numlock').hidden", 5, "no hint")
                self.assertEqual(self.wait_for_stable(page, where, "the game's place"), before,
                                 "the hint moved the game")
                page.key(*KEYS[LEFT])
                page.wait_for("document.getElementById('numlock').hidden", 5, "the hint stays")
                # Another window takes the keys.
                page.evaluate("window.dispatchEvent(new FocusEvent('blur'))")
                page.wait_for("!document.getElementById('keys-elsewhere').hidden", 5,
                              "no line that the keys go elsewhere")
                self.assertEqual(self.wait_for_stable(page, where, "the game's place"), before,
                                 "the keys' line moved the game")
                page.close()

    def test_the_help_names_the_keys_of_the_layout_in_use(self):
        page = self.open_game(viewport=(1280, 800, 1))
        help_text = "document.getElementById('help').innerText.replace(/\\s+/g, ' ')"
        label = "document.getElementById('screen').getAttribute('aria-label')"
        for layout in ["arrows", "keypad", "arrows"]:
            page.click(*Fit.middle(self, page, "#keys-toggle"))
            page.wait_for(f"window.swivletKeys() === '{layout}'", 5, f"no {layout} layout")
            words, named = page.evaluate(f"[{help_text}, {label}]")
            if layout == "arrows":
                for needed in ("without a keypad", "arrows ↑ ↓ ← → move the frame up, down, "
                               "left, right", "Return turns it clockwise",
                               "right Shift counterclockwise", "F1 new scramble", "Esc quits"):
                    self.assertIn(needed, words)
                self.assertNotIn("Num Lock", words)
                self.assertIn("Return", named)
                self.assertIn("right Shift", named)
            else:
                for needed in ("Num Lock on", "8 2 4 6 move", "5 turns it clockwise",
                               "7 counterclockwise"):
                    self.assertIn(needed, words)
                self.assertNotIn("Return", words + named)
        # The words shown are in view, below the game.
        self.assertLessEqual(rect(page, "#help")[3], 800)

    def test_the_toggles_stay_in_view_beside_the_on_screen_keys_on_desktops(self):
        for screen in DESKTOPS:
            with self.subTest(screen=screen):
                page = self.open_game(viewport=screen)
                page.click(*Fit.middle(self, page, "#pad-toggle"))
                page.wait_for("!document.getElementById('pad').hidden", 5, "no keys")
                css_width, css_height, _ = view(page)
                places = {name: rect(page, name) for name in ("#screen", "#pad", "#toggles")}
                for name, (left, top, right, bottom) in places.items():
                    self.assertTrue(left >= 0 and top >= 0 and right <= css_width and
                                    bottom <= css_height,
                                    f"{name} at {(left, top, right, bottom)} is not wholly in "
                                    f"a view of {(css_width, css_height)}")
                self.assertFalse(page.evaluate("document.documentElement.scrollWidth >"
                                               " document.documentElement.clientWidth"),
                                 "a horizontal scroll bar shows")
                # Beside the keys: next to them, with nothing between.
                pad, toggles = places["#pad"], places["#toggles"]
                gap = max(toggles[1] - pad[3], pad[1] - toggles[3], toggles[0] - pad[2],
                          pad[0] - toggles[2])
                self.assertLess(gap, 32, f"the toggles {toggles} are apart from the keys {pad}")
                page.close()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
