"""The game's message boxes with keys hammered on them, under window managers that frame late,
on desktops whose scale fills the screen, and with another client's X errors about them."""

import re
import subprocess
import time
import unittest

from support.game import box_rendering
from support.realwindow import (CLOCKWISE, COUNTERCLOCKWISE, DOWN, ESCAPE, F1, F5, KEYSYMS, LEFT,
                                RIGHT, SKINS, UP, WINDOW_WIDTH, Game, elapsed, game_windows,
                                solve_keys, wait_for)
from hostile_case import preloaded, poke, HostileCase, BoxCase, window_pixels


# Every key that could change the board or the look, Escape too.
HAMMER = [CLOCKWISE, COUNTERCLOCKWISE, DOWN, UP, LEFT, RIGHT, F1, F5, *SKINS, ESCAPE] * 2


def frame_extents(server, window):
    """The window manager's frame around a window (left, right, top, bottom); none without
    one."""
    text = server.run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"])
    match = re.search(r"= (\d+), (\d+), (\d+), (\d+)", text)
    return tuple(int(v) for v in match.groups()) if match else (0, 0, 0, 0)


class BoxHammer(HostileCase):
    """Every box of the game is followed by its end, so a key that got through would show as
    a change of the window while a box is open, a box of the wrong kind, or a wrong end."""

    def test_keys_on_the_score_and_end_boxes_reach_nothing_and_return_still_closes_them(self):
        for wm in (False, True):
            with self.subTest("openbox" if wm else "no window manager"):
                server = self.server(wm=wm)
                game = self.game(server)
                self.ready(game)
                game.type(*solve_keys())
                score_box = game.wait_for_box()
                self.hammer(game, score_box, wm)
                self.close_box(game, score_box, wm)
                end_box = game.wait_for_box(other_than=score_box)
                self.hammer(game, end_box, wm)
                self.close_box(game, end_box, wm)
                self.assertEqual(game.wait(5), 0, game.error_text())
                self.assertNotIn("swivlet:", game.error_text())

    def test_keys_on_the_farewell_box_reach_nothing_and_return_still_closes_it(self):
        for wm in (False, True):
            with self.subTest("openbox" if wm else "no window manager"):
                server = self.server(wm=wm)
                game = self.game(server)
                self.ready(game)
                game.type(ESCAPE)
                box = game.wait_for_box()
                self.hammer(game, box, wm)
                start = time.monotonic()
                self.close_box(game, box, wm)
                self.assertEqual(game.wait(1), 0, game.error_text())
                wait_for(lambda: not game_windows(server), 1, "a window of the game stayed")
                self.assertLess(elapsed(start), 1.5)

    def test_a_held_escape_opens_the_farewell_box_and_its_release_leaves_the_box_open(self):
        """Escape held down: its press opens the farewell box, the server's auto-repeat then
        sends it on to the box as more presses, and it comes up at last. None of that is a
        press made at the box, so the box stays until a key is pressed and released there."""
        for wm in (False, True):
            with self.subTest("openbox" if wm else "no window manager"):
                server = self.server(wm=wm)
                # Auto-repeat after 150 ms, 40 presses a second: a second held is plenty.
                server.run(["xset", "r", "on", "r", "rate", "150", "40"], check=True)
                self.assertIn("auto repeat:  on", server.run(["xset", "q"], check=True))
                game = self.game(server)
                self.ready(game)
                server.run(["xdotool", "keydown", "Escape"], check=True)
                try:
                    box = game.wait_for_box()
                    game.wait_for_focus(box[0])
                    time.sleep(1)
                    repeats = self.escape_presses(server, box[0], 0.5)
                finally:
                    server.run(["xdotool", "keyup", "Escape"], check=True)
                self.assertGreater(repeats, 5, "the held Escape was not repeated to the box")
                time.sleep(0.5)
                self.assertIsNone(game.process.poll(), "the release of the held Escape ended "
                                                       "the game")
                self.assertEqual(game.boxes(), [box], "the box did not stay open")
                self.close_box(game, box, wm)
                self.assertEqual(game.wait(5), 0, game.error_text())
                self.assertNotIn("swivlet:", game.error_text())

    def test_a_return_pressed_as_soon_as_the_box_has_the_focus_closes_it(self):
        """The box learns which keys are down as it opens; here each such question takes the
        game a second (SDL asks too, at each change of the focus, so the game is slow all
        round). A Return pressed at the box once it has the focus, and held until the game
        has surely asked, is a press at the box, not a key held from before it: its release
        closes the box."""
        for wm in (False, True):
            with self.subTest("openbox" if wm else "no window manager"):
                server = self.server(wm=wm)
                game = self.game(server, preloaded({}, SWIVLET_PRELOAD_KEYMAP_DELAY_MS="1000"))
                self.ready(game)
                game.type(ESCAPE)
                box = game.wait_for_box()
                game.wait_for_focus(box[0])
                server.run(["xdotool", "keydown", "Return"], check=True)
                time.sleep(2)
                server.run(["xdotool", "keyup", "Return"], check=True)
                self.assertEqual(game.wait(20), 0, "the box stayed open")
                self.assertEqual(game.error_text(), "")

    def escape_presses(self, server, window, seconds):
        """How many presses of Escape the window gets in that time, as a second client
        listening to its key events sees them."""
        watch = subprocess.Popen(["xev", "-id", str(window), "-event", "keyboard"],
                                 env=server.env, stdout=subprocess.PIPE, text=True)
        try:
            time.sleep(seconds)
        finally:
            watch.terminate()
            said, _ = watch.communicate(timeout=5)
        presses = re.findall(r"^KeyPress event.*\n.*\n.*keysym 0x[0-9a-f]+, (\w+)\)", said,
                             re.MULTILINE)
        return presses.count("Escape")

    def hammer(self, game, box, wm):
        """Types every game key while the box is open. The box takes the focus, with or
        without a window manager, and lies over the game's window: every key but Escape
        (which closes a box) goes to the box, and all of them straight into the game's
        window. Neither the window nor the box may change.

        A window manager's frame around the box lies over the game's window too, and is the
        manager's own: it takes its focused look whenever the manager gets to it, which under
        load can be after the box has the focus. Its pixels are left out."""
        game.wait_for_focus(box[0])
        # Both windows have had the focus: both are shown, and where they show.
        shown = {window[0]: window[2:] for window in game.server.windows()}
        width, height, x, y = shown[game.window]
        box_w, box_h, box_x, box_y = shown[box[0]]
        left, right, top, bottom = frame_extents(game.server, box[0])

        def frame(at_x, at_y):
            inside = box_x <= at_x < box_x + box_w and box_y <= at_y < box_y + box_h
            return not inside and (box_x - left <= at_x < box_x + box_w + right and
                                   box_y - top <= at_y < box_y + box_h + bottom)

        def seen():
            rows = game.server.crop(x, y, width, height)
            return [[None if frame(x + i, y + j) else pixel for i, pixel in enumerate(row)]
                    for j, row in enumerate(rows)]
        before = seen()
        game.type(*[key for key in HAMMER if key != ESCAPE], delay_ms=5)
        game.server.key(*[KEYSYMS[key] for key in HAMMER], window=game.window, delay_ms=5)
        time.sleep(0.2)
        self.assertTrue(seen() == before, "a key reached the game's window")
        self.assertEqual(game.boxes(), [box], "the box did not stay open alone")


class LateFrame(BoxCase):
    def test_a_window_manager_that_frames_late_sees_both_boxes_of_a_solve_and_a_clean_end(self):
        """The window manager maps a box's frame some milliseconds after the box, and leaves
        the box to take the focus itself: until the frame is up the box is mapped but not
        viewable, and the server refuses it the focus. Both boxes of a solve open, take the
        focus and close on a typed Return; the game ends with status 0 and says nothing."""
        for gap in (1, 5, 20, 50):
            with self.subTest(f"frames {gap} ms after their windows"):
                server = self.late_frame_server(gap)
                game = self.game(server)
                self.ready(game)
                game.type(*solve_keys())
                score_box = self.box(game)
                game.wait_for_focus(score_box[0])
                server.key("Return")
                end_box = self.box(game, other_than=score_box)
                game.wait_for_focus(end_box[0])
                server.key("Return")
                self.assertEqual(game.wait(5), 0, game.error_text())
                self.assertEqual(game.error_text(), "")
                server.stop()


class BoxScale(BoxCase):
    def test_a_box_too_wide_for_the_screen_at_the_windows_scale_is_drawn_smaller_on_screen(self):
        """At Xft.dpi 288 the 1024 x 768 screen holds the game's window three times over
        (537 x 294), but the farewell box, as wide as its longest line, only twice: the box
        is drawn at scale 2, exactly as the headless game draws it there, and lies wholly on
        the screen, a window manager's frame and all."""
        unit = box_rendering([ESCAPE], 1, titled=True)[0]
        self.assertGreater(3 * len(unit[0]), 1024, "the farewell box would fit at scale 3")
        for wm in (False, True):
            with self.subTest("openbox" if wm else "no window manager"):
                server = self.server(xft_dpi="288", wm=wm)
                game = Game(server, wait=False)
                self.addCleanup(game.stop)
                found = server.wait_for_window("Swivlet", width=3 * WINDOW_WIDTH, pid=game.pid)
                game.window = found[0]
                game.wait_for_focus()
                game.type(ESCAPE)
                box = self.box(game)
                expected = box_rendering([ESCAPE], 1, scale=2, titled=not wm)[0]
                self.assertEqual(box[1:], (len(expected[0]), len(expected)), "the box's size")
                wait_for(lambda: window_pixels(server, box[0])[0] == expected, 5,
                         "the box does not show the farewell box at scale 2")
                x, y = next((w[4], w[5]) for w in server.windows() if w[0] == box[0])
                left, right, top, bottom = frame_extents(server, box[0])
                self.assertTrue(x - left >= 0 and x + box[1] + right <= server.width and
                                y - top >= 0 and y + box[2] + bottom <= server.height,
                                f"the box at {x}, {y}, {box[1]} x {box[2]}, frame "
                                f"{(left, right, top, bottom)}, is not on the screen")
                self.close_box(game, box, wm)
                self.assertEqual(game.wait(5), 0, game.error_text())
                server.stop()


class XErrors(BoxCase):
    def test_errors_about_other_windows_leave_the_game_playing_and_its_own_windows_loss_ends_it(self):
        """A drag and drop from a window that has gone: the game asks that window for its
        types and answers it, and the server reports both as errors; the farewell box still
        opens on Escape and the game ends cleanly. Its own window destroyed by another
        client: it can no longer be shown, and the game ends with one line."""
        server = self.server()
        game = self.game(server)
        poke("drag-from-gone", game.window, server)
        game.type(ESCAPE)
        box = self.box(game)
        self.close_box(game, box, wm=False)
        self.assertEqual(game.wait(5), 0, game.error_text())
        self.assertEqual(game.error_text(), "")

        game = self.game(server)
        poke("destroy", game.window, server)
        status = game.wait(2)
        lines = game.error_text().splitlines()
        self.assert_failed_cleanly(status, lines, game.cores(), "its window destroyed")
        self.assertRegex(lines[0], r"^swivlet: X error: BadWindow .*\(request \d+\)$")


if __name__ == "__main__":
    unittest.main()
