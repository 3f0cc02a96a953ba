"""Browser test support: a test case with the site on a local server and a headless Chromium,
a fresh tab per test, and checks of the canvas against the game's headless rendering."""

import functools
import json
import re
import time
import unittest

from support import game
from support.devtools import Browser, Site
from support.game import describe_difference

# Runs in the page before its own scripts: notes every tone started (the Web Audio call the
# beep makes), for every key-down whether the page kept the browser's own action from
# happening, its time and whether it was an auto-repeat (the listener is the window's last,
# after the page's own), and when the page was first visible (0: from the start).
HOOKS = """
window.swivletTest = {tones: [], keys: [],
                      seen: document.visibilityState === 'visible' ? 0 : null};
(() => {
  document.addEventListener('visibilitychange', (event) => {
    if (document.visibilityState === 'visible' && swivletTest.seen === null) {
      swivletTest.seen = event.timeStamp;
    }
  });
  const start = OscillatorNode.prototype.start;
  const stop = OscillatorNode.prototype.stop;
  OscillatorNode.prototype.start = function (when) {
    this.swivletTone = {frequency: this.frequency.value, type: this.type,
                        start: when === undefined ? this.context.currentTime : when,
                        stop: null};
    swivletTest.tones.push(this.swivletTone);
    return start.apply(this, arguments);
  };
  OscillatorNode.prototype.stop = function (when) {
    if (this.swivletTone) this.swivletTone.stop = when;
    return stop.apply(this, arguments);
  };
  window.addEventListener('keydown', (event) => {
    swivletTest.keys.push([event.code, event.defaultPrevented, event.timeStamp, event.repeat]);
  });
})();
"""

BOX_OPEN = "!document.getElementById('box').hidden"
# False also while a page (re)loading has no canvas yet.
CANVAS_SHOWN = "document.getElementById('screen')?.hidden === false"


@functools.lru_cache(maxsize=None)
def box_rendering(keys, box, scale=1):
    """The `box`-th message box (1 is the first) the headless game shows after `keys`, drawn
    with its own title line and frame as the page shows it, as rows of 0xRRGGBB."""
    return game.box_rendering(keys, box, scale, titled=True)[0]


def box_scale_in_view(page, unit, most):
    """The scale a box `unit` (its rendering at scale 1) takes in the page's view as it is
    now: the largest up to the window's, `most`, at which it lies in the view with 8 CSS px
    to spare on each side, or 1 where none does."""
    css_width, css_height, ratio = page.evaluate(
        "[document.documentElement.clientWidth, document.documentElement.clientHeight,"
        " devicePixelRatio]")
    room = (int((css_width - 16) * ratio), int((css_height - 16) * ratio))
    fits = [k for k in range(1, most + 1)
            if len(unit[0]) * k <= room[0] and len(unit) * k <= room[1]]
    return max(fits, default=1)


def set_viewport(page, width, height, ratio):
    """Shows the tab on a screen `width` × `height` CSS pixels at `ratio` device pixels each,
    as a window resized or a zoom changed would."""
    page.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
              deviceScaleFactor=ratio, mobile=False)


class WebTestCase(unittest.TestCase):
    """Each test class has one Chromium (at `scale`, the device-pixel ratio); each test a
    fresh tab with the game loaded."""

    scale = None
    extra = None  # more pages the site serves: {"/host.html": html}

    @classmethod
    def setUpClass(cls):
        cls.site = Site(extra=cls.extra)
        cls.addClassCleanup(cls.site.stop)
        cls.browser = Browser(scale=cls.scale)
        cls.addClassCleanup(cls.browser.stop)

    def open_game(self, before="", viewport=None):
        """A new tab with the game loaded; `before` runs in the page before its scripts;
        `viewport` (CSS width, height, device-pixel ratio) is the screen it is shown on."""
        page = self.browser.new_page()
        self.addCleanup(page.close)
        if viewport is not None:
            set_viewport(page, *viewport)
        page.before_load(HOOKS + before)
        page.open(self.site.url)
        page.wait_for(CANVAS_SHOWN, 10, "the game's window did not appear on the page")
        # The surround's script runs after the game's first frame.
        page.wait_for("document.documentElement.dataset.surround === 'ready'", 10,
                      "the page's surround did not start")
        return page

    def box_text(self, page):
        """The open box's text, or None when no box is open."""
        return page.evaluate(f"{BOX_OPEN} ? document.getElementById('box-text').textContent "
                             ": null")

    def wait_for_box(self, page, what, other_than=None):
        """Waits for an open box whose text is not `other_than`; returns its text."""
        return page.wait_for(f"{BOX_OPEN} && document.getElementById('box-text').textContent "
                             f"!== {json.dumps(other_than)} && "
                             "document.getElementById('box-text').textContent",
                             10, f"no {what} appeared")

    def assert_score_from(self, page, start, delta=4):
        """Waits for the score box; its points must be what the clock makes them from `start`
        (when the form loaded, on the page's clock) to the last key: 2 points every 10 ms
        until the end timer's tick, which comes 10 ms after the tick of the solved check
        (every 10 ms) that finds the last key's turn: two ticks after the key, give or take
        one (`delta` points either way). Returns the box's text."""
        score = self.wait_for_box(page, "score box")
        points = int(re.fullmatch(r"You got (-?\d+) points!", score).group(1))
        last_key = page.evaluate("swivletTest.keys.at(-1)[2]")
        expected = 5000 - 2 * int((last_key - start) / 10) - 4
        self.assertAlmostEqual(points, expected, delta=delta,
                               msg=f"{score} after {last_key - start:.0f} ms")
        return score

    def ended(self, page):
        """The exit status the page shows the game ended with, or None while it runs."""
        status = page.evaluate("(() => { const ended = document.getElementById('ended');"
                               " return ended.hidden ? null : ended.dataset.status; })()")
        return None if status is None else int(status)

    def assert_canvas_becomes(self, page, expected, what, timeout=5, element="screen"):
        deadline = time.monotonic() + timeout
        while True:
            actual = page.canvas(element)
            if actual == expected:
                return
            if time.monotonic() >= deadline:
                self.fail(f"{what}: {describe_difference(actual, expected)}")
            time.sleep(0.05)

    def assert_canvas_stays(self, page, expected, what, seconds=0.5):
        """Checks for `seconds` that the canvas keeps equal to `expected`."""
        game.assert_pixels_stay(self, page.canvas, expected, what, seconds)
