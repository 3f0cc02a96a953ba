"""The box's glyphs beyond the box's own file: the box's file holds the characters of the
game's own messages; a box whose text needs another character takes the file of every
printable ASCII character, and shows the desktop's pixels all the same. A box with a
character that no file holds is not shown with other pixels: as any box that cannot be drawn,
its text goes to the console, and the game goes on.

The site is copied and its box files drawn again without some characters of the farewell
box's text, as a text beyond the game's messages would need them."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from support.devtools import ESCAPE, Site, type_keys
from support.web import WebTestCase, box_rendering

SCALE = 2
VIEW = (300, 150, SCALE)  # CSS pixels and ratio: the window at scale 2
BAKER = os.environ.get("SWIVLET_BAKE_GLYPHS", "build/web/host/tools/swivlet_bake_glyphs")
FONTS = os.environ.get("SWIVLET_WEB_FONTS", "/usr/share/fonts/truetype/dejavu")
SANS = os.path.join(FONTS, "DejaVuSans.ttf")
BOLD = os.path.join(FONTS, "DejaVuSans-Bold.ttf")
TITLE = "53,65,69,6C,74,76,77"  # the title's letters, "Swivlet"
WITHOUT_T_AND_H = "20-53,55-67,69-7E"  # printable ASCII but T and h ("Thanks")


def bake(folder, name, chars, title=True):
    """Draws `name`-1.bin … `name`-SCALE.bin into `folder`, regular for `chars`."""
    faces = ["--face", SANS, "0", "0", "12", "k", chars, "--face", SANS, "0", "0", "12", "1",
             chars]
    if title:
        faces += ["--face", BOLD, "1", "1", "12", "k", TITLE]
    subprocess.run([BAKER, folder, str(SCALE), "--file", name] + faces, check=True,
                   capture_output=True, timeout=60)


class BoxBeyondItsFile(WebTestCase):
    def serve(self, text_chars):
        """The site, its box files without T and h, its text files for `text_chars`."""
        folder = tempfile.mkdtemp(prefix="swivlet-web-")
        self.addCleanup(shutil.rmtree, folder)
        shutil.copytree(self.site.folder, folder, dirs_exist_ok=True)
        for name in os.listdir(folder):  # the precompressed copies would be the old ones
            if name.endswith((".gz", ".br")):
                os.remove(os.path.join(folder, name))
        bake(folder, "box", WITHOUT_T_AND_H)
        bake(folder, "text", text_chars, title=False)
        site = Site(folder)
        self.addCleanup(site.stop)
        page = self.browser.new_page()
        self.addCleanup(page.close)
        page.send("Emulation.setDeviceMetricsOverride", width=VIEW[0], height=VIEW[1],
                  deviceScaleFactor=VIEW[2], mobile=False)
        page.open(site.url)
        page.wait_for("document.getElementById('screen')?.hidden === false", 10,
                      "the game's window did not appear")
        return page

    def glyph_files(self, page):
        return sorted(url.rsplit("/", 1)[1] for url in page.requests if url.endswith(".bin"))

    def test_a_character_beyond_the_box_file_comes_from_the_text_file(self):
        page = self.serve("20-7E,FFFD")
        self.assertNotIn(f"text-{SCALE}.bin", self.glyph_files(page), "before any box")
        type_keys(page, [ESCAPE])
        self.wait_for_box(page, "farewell box")
        self.assert_canvas_becomes(page, box_rendering((ESCAPE,), 1, SCALE), "the farewell box",
                                   element="box-pixels")
        self.assertEqual(self.glyph_files(page),
                         [f"box-{SCALE}.bin", f"labels-{SCALE}.bin", f"text-{SCALE}.bin"])

    def test_a_box_with_a_character_no_file_holds_is_told_on_the_console_instead(self):
        page = self.serve(WITHOUT_T_AND_H)
        page.evaluate("window.boxesShown = 0; new MutationObserver(() => { if (!document"
                      ".getElementById('box').hidden) ++boxesShown; }).observe(document"
                      ".getElementById('box'), {attributes: true})")
        type_keys(page, [ESCAPE])
        # The farewell's text, then the game's end, which follows the farewell.
        page.wait_for("!document.getElementById('ended').hidden", 10, "the game did not end")
        self.assertEqual(page.evaluate("boxesShown"), 0, "a box was shown without its glyphs")
        said = [argument.get("value", "") for event in page.events
                if event.get("method") == "Runtime.consoleAPICalled"
                for argument in event["params"]["args"]]
        self.assertTrue(any("Thanks for playing Swivlet" in line for line in said), said)
        self.assertIn(f"text-{SCALE}.bin", self.glyph_files(page))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
