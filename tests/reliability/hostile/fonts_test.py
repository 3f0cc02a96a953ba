"""The game with broken, missing and endless font configurations, and fonts that stall after
the start."""

import os
import shutil
import subprocess
import time
import unittest

from support.realwindow import ESCAPE, QUIET, Game, game_windows
from hostile_case import session_environment, run_to_end, HostileCase, BoxCase


def write_configuration(folder, body):
    """A fontconfig configuration file with this body; its path."""
    path = os.path.join(folder, "fonts.conf")
    with open(path, "w") as conf:
        conf.write(f'<?xml version="1.0"?>\n<fontconfig>{body}</fontconfig>\n')
    return path


def system_font():
    """The file of the system's DejaVu Sans, which every machine the game runs on has."""
    return subprocess.run(["fc-match", "-f", "%{file}", "DejaVu Sans"], check=True,
                          capture_output=True, text=True, timeout=60).stdout


def subset_font(folder, text):
    """A copy of DejaVu Sans with the glyphs of `text` alone, in `folder`."""
    import logging
    from fontTools import subset  # Debian's python3-fonttools
    logging.getLogger("fontTools.subset").setLevel(logging.ERROR)  # its notes on dropped tables
    path = os.path.join(folder, "subset.ttf")
    options = subset.Options()
    font = subset.load_font(system_font(), options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)
    subset.save_font(font, path, options)
    return path


class NoFont(HostileCase):
    def test_without_a_usable_font_the_game_says_so_and_no_window_appears(self):
        folder = self.folder("fonts")
        configurations = {
            "an empty configuration": lambda: "",
            "a font folder with no fonts": lambda: self.font_folder(folder, "empty", []),
            # fontconfig lists the font from its cache; the file has since been overwritten.
            "a font fontconfig lists and the font library cannot read":
                lambda: self.unreadable_font(folder),
            "a font without the digits of the board": lambda: self.font_folder(
                folder, "letters", [subset_font(folder, "A")]),
        }
        server = self.server()
        for what, body in configurations.items():
            with self.subTest(what):
                path = write_configuration(folder, body())
                game = self.game_without_window(server, {"FONTCONFIG_FILE": path})
                windows_seen = []
                while game.process.poll() is None and len(windows_seen) < 400:
                    windows_seen += game_windows(server)
                    time.sleep(0.01)
                status = game.wait(10)
                self.assert_failed_cleanly(status, game.error_text().splitlines(), game.cores(),
                                           what)
                self.assertIn("font", game.error_text())
                self.assertEqual(windows_seen + game_windows(server), [], f"{what}: a window")

    def test_a_font_configuration_that_never_ends_loading_ends_the_game_in_seconds(self):
        """An include that reads a pipe nobody writes never ends; one that reads /dev/zero
        never ends either and grows by some 200 MB a second."""
        folder = self.folder("endless")
        fifo = os.path.join(folder, "fifo")
        os.mkfifo(fifo)
        server = self.server()
        cases = {
            "a pipe nobody writes, on a display": (fifo, server.env, "font", 8),
            "/dev/zero, without a display": (
                "/dev/zero", session_environment(self.folder("runtime")), "display", 1.5),
        }
        for what, (include, env, about, limit) in cases.items():
            with self.subTest(what):
                path = write_configuration(
                    folder, f"<include>/etc/fonts/fonts.conf</include><include>{include}</include>")
                status, lines, seconds, cores = run_to_end(dict(env, FONTCONFIG_FILE=path, **QUIET))
                self.assert_failed_cleanly(status, lines, cores, what)
                self.assertIn(about, lines[0], what)
                self.assertLess(seconds, limit, what)
                self.assertEqual(game_windows(server), [], f"{what}: a window")

    def font_folder(self, folder, name, fonts):
        """The configuration of a folder of these font files, with a cache of its own."""
        path = os.path.join(folder, name)
        os.mkdir(path)
        for font in fonts:
            shutil.copy(font, path)
        return f"<dir>{path}</dir><cachedir>{folder}/cache-{name}</cachedir>"

    def unreadable_font(self, folder):
        body = self.font_folder(folder, "overwritten", [system_font()])
        subprocess.run(["fc-cache", "-f"], check=True, capture_output=True, timeout=60,
                       env=dict(os.environ, FONTCONFIG_FILE=write_configuration(folder, body)))
        # Overwritten in place: the folder's time stays, so fontconfig trusts its cache.
        font = os.path.join(folder, "overwritten", os.path.basename(system_font()))
        with open(font, "r+b") as file:
            file.write(b"\0" * os.path.getsize(font))
        return body

    def game_without_window(self, server, extra_env):
        game = Game(server, extra_env, wait=False)
        self.addCleanup(game.stop)
        return game


class FontStall(BoxCase):
    def test_a_font_configuration_that_stalls_after_the_start_holds_no_box(self):
        """Every face the game draws is looked up before its window opens: a configuration
        file that becomes a pipe nobody writes once the window is up would hold any lookup
        after that for ever. Without a window manager the box draws its own title, so both
        the box's faces are drawn."""
        folder = self.folder("stall")
        path = write_configuration(folder, "<include>/etc/fonts/fonts.conf</include>")
        server = self.server()
        game = self.game(server, {"FONTCONFIG_FILE": path})
        fifo = os.path.join(folder, "fifo")
        os.mkfifo(fifo)
        os.rename(fifo, path)
        game.type(ESCAPE)
        box = self.box(game)
        self.close_box(game, box, wm=False)
        self.assertEqual(game.wait(5), 0, game.error_text())
        self.assertEqual(game.error_text(), "")


if __name__ == "__main__":
    unittest.main()
