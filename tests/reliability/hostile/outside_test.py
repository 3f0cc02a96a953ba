"""What other programs do to the game once it runs: its font files changed under it, its open
box destroyed by another client, its window given the focus while a box is open (icewm) or a
size of the window manager's own (matchbox)."""

import math
import os
import re
import shutil
import subprocess
import time
import unittest

from support.game import rendering as scaled_rendering
from support.realwindow import (ESCAPE, F5, WINDOW_WIDTH, Game, game_windows, score_box_points,
                                solve_keys, wait_for)
from support.xsession import settled_pixels
from hostile_case import WINDOW_HEIGHT, BoxCase, poke

BOX_FACE = 0xC0C0C0  # a box's button-face colour; its text is black
SURROUND = 0x202020  # around the board in a window larger than it


def font_file(pattern):
    """The file fontconfig gives the game for a pattern on this machine."""
    return subprocess.run(["fc-match", "-f", "%{file}", pattern], check=True,
                          capture_output=True, text=True, timeout=60).stdout


def private_fonts(folder):
    """A configuration of a folder of the game's own two faces (DejaVu Sans and its bold, as
    the machine has them), with a cache of its own, built: (its path, the folder)."""
    fonts = os.path.join(folder, "fonts")
    os.mkdir(fonts)
    for pattern in ("DejaVu Sans", "DejaVu Sans:bold"):
        shutil.copy(font_file(pattern), fonts)
    path = os.path.join(folder, "fonts.conf")
    with open(path, "w") as conf:
        conf.write(f'<?xml version="1.0"?>\n<fontconfig><dir>{fonts}</dir>'
                   f'<cachedir>{folder}/cache</cachedir></fontconfig>\n')
    subprocess.run(["fc-cache", "-f"], check=True, capture_output=True, timeout=60,
                   env=dict(os.environ, FONTCONFIG_FILE=path))
    return path, fonts


def overwrite(path):
    """The file's bytes replaced in place by as many that are no font: the folder's time
    stays, so fontconfig trusts its cache and still names the file."""
    size = os.path.getsize(path)
    with open(path, "r+b") as file:
        file.write(bytes((i * 151 + 17) % 256 for i in range(size)))


def replace_by_folder(path):
    os.remove(path)
    os.mkdir(path)


class OutsideCase(BoxCase):
    def window_manager(self, server, command):
        """Starts a window manager on the server; back once it has named its check window."""
        wm = subprocess.Popen(command, env=server.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (wm.kill(), wm.wait()))
        wait_for(lambda: re.search(r"window id # 0x", server.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"])), 10, f"{command[0]} did not start")
        return wm

    def drawn_box(self, game, box):
        """The box's pixels once it is drawn."""
        server = game.server
        place = wait_for(lambda: [b for b in server.boxes(game.window) if b[0] == box[0]], 5,
                         "the box went")[0]
        return settled_pixels(lambda: server.crop(*place[4:6], *place[2:4]), 5,
                              "the box was not drawn")

    def ends_cleanly(self, game, what, timeout=5):
        """The game ends with status 0 and takes every window of its own away."""
        status = game.wait(timeout)
        if status is None:
            self.fail(f"{what}: the game still runs after {timeout} s, the focus on "
                      f"{game.server.focused()}, its boxes {game.boxes()}")
        self.assertEqual(status, 0, f"{what}: {game.error_text()!r}")
        wait_for(lambda: not game_windows(game.server), 2, f"{what}: a window stayed")


class BoxFonts(OutsideCase):
    """The boxes' faces are read and opened before the window shows: whatever becomes of
    their files after that, the score box shows, as the game draws it with those faces."""

    DAMAGE = {
        "deleted": os.remove,
        "emptied": lambda path: open(path, "w").close(),
        "overwritten in place with bytes that are no font": overwrite,
        "replaced by a folder": replace_by_folder,
    }

    def test_the_score_box_shows_whatever_becomes_of_the_font_files_after_the_start(self):
        keys = solve_keys()
        for what, damage in self.DAMAGE.items():
            with self.subTest(what):
                conf, fonts = private_fonts(self.folder("fonts"))
                server = self.server()
                started = time.monotonic()
                game = self.game(server, {"FONTCONFIG_FILE": conf})
                shown = time.monotonic()
                for name in os.listdir(fonts):
                    damage(os.path.join(fonts, name))
                game.wait_for_focus()
                game.num_lock_on()
                # Solved a second after the start, once the game looks for a solved board, so
                # that the keys, not the start of that check, set the time of the end.
                time.sleep(max(0, shown + 1.2 - time.monotonic()))
                typing = time.monotonic()
                game.type(*keys)
                score_box = self.box(game)
                seen = time.monotonic()
                crop = self.drawn_box(game, score_box)
                # The box shows a score the time since the start makes, drawn exactly as the
                # headless game draws it with the machine's own copies of the faces.
                fewest = int((typing - shown) * 100)
                self.assertIsNotNone(
                    score_box_points(crop, fewest, math.ceil((seen - started) * 100), keys),
                    f"{what}: the score box is not the game's score box for any score it "
                    "could show")
                server.key("Return", window=score_box[0])
                end_box = self.box(game, other_than=score_box)
                server.key("Return", window=end_box[0])
                self.ends_cleanly(game, what)
                self.assertEqual(game.error_text(), "", what)
                server.stop()

    def test_a_box_face_unreadable_from_the_start_gives_way_to_the_labels_face(self):
        """DejaVu Sans, the boxes' text face, listed by fontconfig but no font when the game
        starts: the game says so once, and its boxes draw their text with the labels' face
        (the bold one) rather than stay shut."""
        conf, fonts = private_fonts(self.folder("fonts"))
        regular = os.path.join(fonts, os.path.basename(font_file("DejaVu Sans")))
        overwrite(regular)
        server = self.server()
        game = self.game(server, {"FONTCONFIG_FILE": conf})
        game.type(ESCAPE)
        box = self.box(game)
        crop = self.drawn_box(game, box)
        # Between the box's own title line (3 + 18 pixels) and its OK button (23 + 12 pixels
        # from the bottom), away from its edges: the text, in black on the face.
        text = [row[10:-10] for row in crop[3 + 18 + 2:-(23 + 12 + 2)]]
        inked = sum(pixel == 0x000000 for row in text for pixel in row)
        self.assertGreater(inked, 50, "the box shows no text")
        self.assertIn(BOX_FACE, {pixel for row in text for pixel in row}, "not on the box's face")
        server.key("Return", window=box[0])
        self.ends_cleanly(game, "the farewell box")
        lines = game.error_text().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertRegex(lines[0], rf"^swivlet: the boxes draw with the labels' face: cannot "
                                   rf"open {re.escape(regular)}: FreeType error \d+$")


class BoxDestroyed(OutsideCase):
    """A box that another client destroys counts as closed, as if by OK: the game goes on to
    what follows it (the end box after the score box, the end after the farewell), and the
    window manager's close of the game's window, held while the box was open, is not held
    for a box that is gone."""

    def test_a_box_destroyed_by_another_client_counts_as_closed(self):
        rows = {
            "the farewell box: the game ends": (False, False, False),
            "the score box: the end box follows, and Return ends the game": (False, True, False),
            "the farewell box under openbox, the game's window closed meanwhile": (
                True, False, True),
        }
        for what, (wm, solve, close_game) in rows.items():
            with self.subTest(what):
                server = self.server(wm=wm)
                game = self.game(server)
                game.wait_for_focus()
                if solve:
                    game.num_lock_on()
                    game.type(*solve_keys())
                else:
                    game.type(ESCAPE)
                box = self.box(game)
                if wm:
                    game.wait_for_focus(box[0])
                if close_game:
                    server.run(["wmctrl", "-i", "-c", hex(game.window)], check=True)
                    # Held while the box is open: the box and the game stay.
                    deadline = time.monotonic() + 0.3
                    while time.monotonic() < deadline:
                        self.assertIsNone(game.process.poll(), f"{what}: the close did not wait")
                        self.assertEqual(game.boxes(), [box], what)
                        time.sleep(0.05)
                poke("destroy", box[0], server)
                if solve:
                    end_box = self.box(game, other_than=box)
                    self.assertGreater(end_box[1], box[1], f"{what}: not the end box")
                    server.key("Return", window=end_box[0])
                self.ends_cleanly(game, what)
                self.assertEqual(game.error_text(), "", what)
                server.stop()


class BoxFocus(OutsideCase):
    """icewm gives the focus to a window raised from its task bar, the game's window too while
    a box is open over it: the box takes the focus back, so the keys the player types still
    close it."""

    def test_the_game_raised_from_icewms_task_bar_leaves_the_keys_to_the_open_box(self):
        server = self.server()
        self.window_manager(server, ["icewm"])
        game = self.game(server)
        game.wait_for_focus()
        game.type(ESCAPE)
        box = self.box(game)
        game.wait_for_focus(box[0])
        for raised in range(2):
            # What the task bar's button asks for (_NET_ACTIVE_WINDOW): back once icewm has
            # given the game's window the focus.
            poke("activate", game.window, server)
            game.wait_for_focus(box[0], timeout=5)
            self.assertEqual(game.boxes(), [box], f"raised {raised + 1} times")
        server.key("Return")
        self.ends_cleanly(game, "Return on the box")
        self.assertEqual(game.error_text(), "")


class SizedWindow(OutsideCase):
    """matchbox sizes every window to the screen: the board is drawn in the middle of the
    1024 x 768 window at the largest whole scale that fits (5), on the surround, exactly as
    the headless game draws it at that scale, before and after a key, and its boxes still
    open and close."""

    def test_a_window_sized_to_the_screen_shows_the_board_centred_at_the_scale_that_fits(self):
        server = self.server()
        self.window_manager(server, ["matchbox-window-manager", "-use_titlebar", "no"])
        game = Game(server, wait=False)
        self.addCleanup(game.stop)

        def sized():
            for found in server.windows():
                if found[1] == "Swivlet" and found[2:4] != (WINDOW_WIDTH, WINDOW_HEIGHT) and \
                        server.pid_of(found[0]) == game.pid and server.viewable_at(found[0]):
                    return found
            return None
        game.window, _, width, height, x, y = wait_for(
            sized, 10, lambda: f"matchbox left the window its own size: {game_windows(server)}")
        scale = min(width // WINDOW_WIDTH, height // WINDOW_HEIGHT)
        left, top = (width - WINDOW_WIDTH * scale) // 2, (height - WINDOW_HEIGHT * scale) // 2
        right, bottom = left + WINDOW_WIDTH * scale, top + WINDOW_HEIGHT * scale
        for keys in ((), (F5,)):
            expected = scaled_rendering(keys, scale)
            if keys:
                game.wait_for_focus()
                game.type(*keys)

            def shows():
                rows = server.crop(x, y, width, height)
                board = [row[left:right] for row in rows[top:bottom]]
                around = {pixel for row in rows[:top] + rows[bottom:] for pixel in row}
                for row in rows[top:bottom]:
                    around.update(row[:left], row[right:])
                return board == expected and around == {SURROUND}
            wait_for(shows, 5, lambda: f"after keys {keys}: the {width} x {height} window "
                                       f"does not show the board at scale {scale} in its "
                                       "middle on the surround")
        game.type(ESCAPE)
        box = self.box(game)
        game.wait_for_focus(box[0])
        server.key("Return")
        self.ends_cleanly(game, "the farewell box")
        self.assertEqual(game.error_text(), "")


if __name__ == "__main__":
    unittest.main()
