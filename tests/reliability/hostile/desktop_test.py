"""The game on desktops of other settings: a broken sound device, a desktop scale, screens of
other depths and sizes."""

import os
import re
import unittest

from support.game import box_rendering
from support.realwindow import ESCAPE, F5, WINDOW_WIDTH, Game, rendering, solve_keys, wait_for
from hostile_case import WINDOW_HEIGHT, HostileCase, window_pixels


class BrokenAudio(HostileCase):
    def test_a_solve_ends_the_game_whatever_the_sound_device(self):
        folder = self.folder("audio")
        written = os.path.join(folder, "beep.raw")
        cases = {
            # The machine's own devices, none in a test machine (an audio server, if one
            # runs, simply plays the beep).
            "no driver asked for": {"SDL_AUDIODRIVER": None},
            "a driver that does not exist": {"SDL_AUDIODRIVER": "nonexistent"},
            "an ALSA configuration that cannot be read": {
                "SDL_AUDIODRIVER": "alsa",
                "ALSA_CONFIG_PATH": os.path.join(folder, "no-such-asound.conf")},
            "a device that cannot be opened": {
                "SDL_AUDIODRIVER": "disk",
                "SDL_DISKAUDIOFILE": os.path.join(folder, "no-such-folder", "beep.raw")},
            # The same solve with a working device: the beep really is played there.
            "a device that works": {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": written},
        }
        for what, audio in cases.items():
            with self.subTest(what):
                server = self.server()
                env = dict(server.env, **audio)
                env = {name: value for name, value in env.items() if value is not None}
                game = Game(server, env=env)
                self.addCleanup(game.stop)
                self.ready(game)
                game.type(*solve_keys())
                score_box = game.wait_for_box()
                self.close_box(game, score_box, wm=False)
                end_box = game.wait_for_box(other_than=score_box)
                self.close_box(game, end_box, wm=False)
                self.assertEqual(game.wait(5), 0, f"{what}: {game.error_text()!r}")
                # At most one line, the game's own, says there is no sound; nothing from the
                # sound libraries.
                lines = game.error_text().splitlines()
                if what == "a device that works":
                    # Only SDL's notice that the disk driver is a test driver.
                    notice = r"CRITICAL: ( Writing to file \[| ?You are using the SDL disk i/o)"
                    self.assertEqual([line for line in lines if not re.match(notice, line)], [],
                                     what)
                else:
                    self.assertLessEqual(len(lines), 1, f"{what}: {lines}")
                    for line in lines:
                        self.assertRegex(line, r"^swivlet: no sound: \S", what)
                server.stop()
        self.assertGreater(os.path.getsize(written), 0, "the working device played no beep")


class DesktopDpi(HostileCase):
    def test_any_xft_dpi_value_gives_a_window_that_fits_on_the_screen(self):
        """Xft.dpi is the desktop's text, any text. The 1024 x 768 screen holds the 179 x 98
        window five times over, no more: a larger scale is cut to 5, and said once."""
        cases = {"0": 1, "-96": 1, "nan": 1, "abc": 1, "": 1, "-1e999": 1,
                 "192": 2, "479": 5, "480": 5,
                 "960": 10, "1e308": None, "1e999": None, "99999999999999999999999999999999": None}
        for value, wanted in cases.items():
            with self.subTest(f"Xft.dpi: {value!r}"):
                server = self.server(xft_dpi=value)
                game = Game(server, wait=False)
                self.addCleanup(game.stop)
                _, _, width, height, x, y = server.wait_for_window("Swivlet", pid=game.pid)
                scale = min(wanted or 5, 5)
                self.assertEqual((width, height), (WINDOW_WIDTH * scale, WINDOW_HEIGHT * scale))
                self.assertTrue(0 <= x and x + width <= server.width and
                                0 <= y and y + height <= server.height, (x, y, width, height))
                lines = game.error_text().splitlines()
                if wanted is not None and wanted <= 5:
                    self.assertEqual(lines, [])
                else:  # said once: what the desktop asks for, and what the game does
                    self.assertEqual(len(lines), 1, lines)
                    self.assertRegex(lines[0], r"^swivlet: .*Xft\.dpi.* 5\b", lines)
                game.stop()
                server.stop()


def worst_difference(rows, expected):
    """The largest difference of a channel between two pictures of one size."""
    return max(abs((a >> shift & 255) - (b >> shift & 255))
               for row, other in zip(rows, expected) for a, b in zip(row, other)
               for shift in (0, 8, 16))


class Screens(HostileCase):
    def test_every_screen_depth_shows_the_game(self):
        """On every depth Xvfb offers the window shows what the headless renderer draws, each
        channel as near as the visual's levels allow (8-bit true colour has but 8 levels of
        red and green and 4 of blue), before and after a key."""
        start, after_f5 = rendering([]), rendering([F5])
        # Without a window manager the box draws its own title bar.
        farewell = box_rendering([F5, ESCAPE], 1, titled=True)[0]
        for depth in (8, 15, 16, 24, 30):
            with self.subTest(f"{depth}-bit screen"):
                server = self.server(depth=depth)
                game = self.game(server)
                for what, expected in (("the start", start), ("after F5", after_f5)):
                    if expected is after_f5:
                        game.type(F5)

                    seen = []

                    def close():
                        rows, reach = window_pixels(server, game.window)
                        seen[:] = [worst_difference(rows, expected), reach]
                        return seen[0] <= reach + 1

                    try:
                        wait_for(close, 5, "")
                    except AssertionError:
                        self.fail(f"{depth}-bit, {what}: a channel is off by {seen[0]}, where "
                                  f"the visual's levels come within {seen[1]}")
                # The farewell box, a window of its own, is drawn on the same visual.
                game.type(ESCAPE)
                box = game.wait_for_box()
                self.assertTrue(wait_for(lambda: self.near(server, box[0], farewell), 5,
                                         f"{depth}-bit: the box is not the farewell box"))
                self.close_box(game, box, wm=False)
                self.assertEqual(game.wait(5), 0, game.error_text())
                server.stop()

    @staticmethod
    def near(server, window, expected):
        rows, reach = window_pixels(server, window)
        return len(rows) == len(expected) and worst_difference(rows, expected) <= reach + 1


if __name__ == "__main__":
    unittest.main()
