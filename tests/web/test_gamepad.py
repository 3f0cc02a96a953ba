"""A gamepad in the page: a pad the test gives the page (its own navigator.getGamepads and a
gamepadconnected event, as the browser fires when a pad is first used) solves the game on the
cross and the face buttons, its bottom button closes both boxes, and the help names its
buttons once it is seen. Without a pad the page reads no pad and asks for no animation
frame: its idle costs stay what they were. Once the game has ended the page listens for no
pad: the browser looks for pads, every few milliseconds, only for a page that listens."""

import sys
import time
import unittest

from support.game import CLOCKWISE, COUNTERCLOCKWISE, DOWN, F5, LEFT, RIGHT, SKIN2, UP
from support.game import rendering, start_board
from support.solver import shortest_solution
from support.web import WebTestCase

# The test's pad, in the Gamepad API's standard layout, and counts of what the page asks for.
PAD = """
window.swivletPad = {reads: 0, frames: 0, plugged: false};
(() => {
  const pad = {index: 0, id: 'Swivlet test pad', connected: true, mapping: 'standard',
               timestamp: 0, axes: [0, 0, 0, 0], buttons: []};
  for (let i = 0; i < 17; ++i) pad.buttons.push({pressed: false, touched: false, value: 0});
  Object.defineProperty(Navigator.prototype, 'getGamepads', {configurable: true, value: () => {
    ++swivletPad.reads;
    return swivletPad.plugged ? [pad, null, null, null] : [null, null, null, null];
  }});
  const frame = window.requestAnimationFrame;
  window.requestAnimationFrame = function (callback) {
    ++swivletPad.frames;
    return frame.call(window, callback);
  };
  swivletPad.plug = (plugged) => {
    swivletPad.plugged = plugged;
    window.dispatchEvent(new Event(plugged ? 'gamepadconnected' : 'gamepaddisconnected'));
  };
  swivletPad.set = (button, down) => {
    pad.buttons[button] = {pressed: down, touched: down, value: down ? 1 : 0};
    pad.timestamp = performance.now();
  };
  swivletPad.stick = (x, y) => { pad.axes[0] = x; pad.axes[1] = y; };
})();
"""

# The standard layout's index of the button that sends each code.
BUTTONS = {CLOCKWISE: 0, COUNTERCLOCKWISE: 1, F5: 2, UP: 12, DOWN: 13, LEFT: 14, RIGHT: 15}
BOTTOM, TOP, RIGHT_SHOULDER = 0, 3, 5


def pad_listeners(page):
    """The kinds of the gamepad events the page's window listens for."""
    window = page.send("Runtime.evaluate", expression="window")["result"]["objectId"]
    listeners = page.send("DOMDebugger.getEventListeners", objectId=window)["listeners"]
    return sorted({listener["type"] for listener in listeners
                   if listener["type"].startswith("gamepad")})


class Gamepad(WebTestCase):
    def read_twice(self, page):
        """Waits until the page has read the pads twice more: a change is seen by then."""
        reads = page.evaluate("swivletPad.reads")
        page.wait_for(f"swivletPad.reads >= {reads + 2}", 5, "the page stopped reading the pad")

    def tap(self, page, button, last=False):
        """Presses and lets go the button; `last`: the game ends on it, and the page reads no
        more."""
        page.evaluate(f"swivletPad.set({button}, true)")
        self.read_twice(page)
        page.evaluate(f"swivletPad.set({button}, false)")
        if not last:
            self.read_twice(page)

    def test_a_pad_solves_the_game_and_its_bottom_button_closes_both_boxes(self):
        page = self.open_game(before=PAD)
        self.assertTrue(page.evaluate("document.getElementById('pad-keys').hidden"),
                        "the help names a pad's buttons before any pad was seen")
        page.evaluate("swivletPad.plug(true)")
        page.wait_for("!document.getElementById('pad-keys').hidden", 5,
                      "the help does not name the pad's buttons once a pad is seen")
        self.assertEqual(pad_listeners(page), ["gamepadconnected", "gamepaddisconnected"])
        solution = shortest_solution(start_board())
        half = len(solution) // 2
        for code in solution[:half]:
            self.tap(page, BUTTONS[code])
        self.assert_canvas_becomes(page, rendering(solution[:half]),
                                   f"half a solution on the pad ({solution[:half]})")
        for code in solution[half:]:
            self.tap(page, BUTTONS[code])
        score = self.wait_for_box(page, "score box")
        self.tap(page, BOTTOM)
        self.wait_for_box(page, "end box", other_than=score)
        self.tap(page, BOTTOM, last=True)
        page.wait_for("!document.getElementById('ended').hidden", 5,
                      "the bottom button did not close the end box")
        self.assertEqual(self.ended(page), 0)
        # The game has ended: the page reads the pad no more, and listens for none.
        reads = page.evaluate("swivletPad.reads")
        time.sleep(0.3)
        self.assertEqual(page.evaluate("swivletPad.reads"), reads)
        self.assertEqual(pad_listeners(page), [], "the ended page still listens for pads")

    def test_the_stick_shoulders_and_a_held_top_button_and_a_slip_that_does_nothing(self):
        page = self.open_game(before=PAD)
        page.evaluate("swivletPad.plug(true)")
        page.evaluate("swivletPad.stick(0.9, 0.1)")
        self.read_twice(page)
        page.evaluate("swivletPad.stick(0, 0)")
        self.tap(page, RIGHT_SHOULDER)
        self.assert_canvas_becomes(page, rendering([RIGHT, SKIN2]),
                                   "the stick to the right, then the right shoulder")
        self.tap(page, TOP)
        self.assert_canvas_stays(page, rendering([RIGHT, SKIN2]), "a slip of the top button",
                                 seconds=1.5)
        page.evaluate(f"swivletPad.set({TOP}, true)")
        # F1 scrambles anew and brings the frame home; the picture stays.
        self.assert_canvas_becomes(page, rendering([RIGHT, SKIN2, 112]),
                                   "the top button held for a second")
        page.evaluate("swivletPad.plug(false)")
        page.wait_for("swivletPad.frames > 0", 1, "")
        frames = page.evaluate("swivletPad.frames")
        time.sleep(0.5)
        self.assertLessEqual(page.evaluate("swivletPad.frames"), frames + 1,
                             "the page goes on reading once the pad has gone")

    def test_without_a_pad_the_page_reads_none_and_asks_for_no_frame(self):
        page = self.open_game(before=PAD)
        time.sleep(3)
        self.assertEqual(page.evaluate("[swivletPad.reads, swivletPad.frames]"), [0, 0])
        self.assertTrue(page.evaluate("document.getElementById('pad-keys').hidden"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
