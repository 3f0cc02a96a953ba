"""The page where files go missing, and beside itself in another tab. A change of scale
whose glyphs cannot be had (the server stopped with the browser's cache cleared, the file not
found, a file this build cannot read) keeps the game at the scale it has, and the page tries
again at the next change; only a page with no glyphs at any scale ends. After one visit the
page plays offline at every scale its device may show (turned, zoomed), with the HTTP cache
cleared and after a new build took over. A layout chosen in one tab holds in every open tab."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from support.devtools import (CLOCKWISE, DOWN, ESCAPE, RIGHT, Browser, Site, SITE,
                              type_keys)
from support.game import WINDOW_WIDTH, describe_difference, rendering
from support.web import (BOX_OPEN, CANVAS_SHOWN, HOOKS, box_rendering, box_scale_in_view,
                         set_viewport)
from test_keys import ARROWS, MOVES_AND_TURNS

OFFLINE_SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "platform", "web",
                              "shell", "offline.py")
WORKER_TEMPLATE = os.path.join(os.path.dirname(OFFLINE_SCRIPT), "sw.js")
CONTROLLED = "!!navigator.serviceWorker.controller"
KEPT = ("caches.keys().then((names) => Promise.all(names.map((name) => caches.open(name)"
        ".then((cache) => cache.keys())))).then((lists) => lists.flat().map((request) =>"
        " request.url.split('/').pop()))")
ENDED_WHY = ("document.getElementById('ended').hidden ? null :"
             " document.getElementById('ended-why').textContent")
PREFIX = "/games/swivlet/"
NO_WORKER = "navigator.serviceWorker.register = () => new Promise(() => {});"
NO_GLYPHS = "The game cannot run: no usable font: the page has no glyphs for bold text of"

# Views (CSS width, height, device-pixel ratio) and the scale the window takes on each.
SMALL = (400, 300, 1)             # 1
DESKTOP = (1280, 800, 1)          # 4
PHONE = (390, 844, 3)             # 5
TURNED = (844, 390, 3)            # 7: the phone turned
ZOOMED = (195, 422, 6)            # 6: the phone at a zoom of 200 %
SCALE = {SMALL: 1, DESKTOP: 4, PHONE: 5, TURNED: 7, ZOOMED: 6}


class HostilePage(unittest.TestCase):
    """Each test: a copy of the site under a path prefix on a server of its own (the offline
    copy's worker serves that folder alone), and a Chromium with a fresh profile."""

    def setUp(self):
        self.fresh()

    def fresh(self):
        """A copy of the site on a server, and a Chromium, of their own (in place of those
        before)."""
        if hasattr(self, "browser"):
            self.browser.stop()
            self.site.stop()
        self.root = tempfile.mkdtemp(prefix="swivlet-hostile-")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.folder = os.path.join(self.root, PREFIX.strip("/"))
        shutil.copytree(SITE, self.folder)
        with open(os.path.join(self.root, "index.html"), "w", encoding="utf-8") as other:
            other.write("<!doctype html><title>Another page of the host</title>\n")
        self.site = Site(self.root)
        self.addCleanup(self.site.stop)
        self.url = self.site.origin + PREFIX + "index.html"
        self.browser = Browser()
        self.addCleanup(self.browser.stop)

    def restart_server(self):
        """The server back at the same origin."""
        self.site = Site(self.root, port=self.site.port)
        self.addCleanup(self.site.stop)

    def open(self, view, no_worker=False, page=None):
        """The game in a tab (`page`, or a new one) on `view`; `no_worker`: with no offline
        copy (a browser that runs no service worker)."""
        if page is None:
            page = self.browser.new_page()
            self.addCleanup(page.close)
            page.before_load(HOOKS + (NO_WORKER if no_worker else ""))
        set_viewport(page, *view)
        page.open(self.url)
        page.wait_for(f"{CANVAS_SHOWN} || ({ENDED_WHY})", 10, "the page showed nothing")
        return page

    def path(self, name):
        return os.path.join(self.folder, name)

    @staticmethod
    def fetched(name):
        """Whether the page's fetch of `name` has come, as an expression."""
        return (f"performance.getEntriesByType('resource').some((entry) =>"
                f" entry.name.endsWith('/{name}') && entry.responseEnd > 0)")

    def assert_shows(self, page, keys, scale, what, timeout=5):
        """The window at `scale`, after `keys`, every pixel the game's own rendering."""
        expected = rendering(keys, scale=scale)
        deadline = time.monotonic() + timeout
        while True:
            self.assertIsNone(page.evaluate(ENDED_WHY), f"{what}: the game ended")
            actual = page.canvas()
            if actual == expected:
                return
            if time.monotonic() >= deadline:
                self.fail(f"{what}: at {len(actual[0]) / WINDOW_WIDTH if actual else 0}, "
                          f"not {scale}: {describe_difference(actual, expected)}")
            time.sleep(0.05)

    def assert_farewell_box(self, page, keys, scale, what):
        type_keys(page, [ESCAPE])
        page.wait_for(BOX_OPEN, 5, f"{what}: no farewell box")
        # The box takes the largest scale up to the window's that fits the view.
        scale = box_scale_in_view(page, box_rendering(tuple(keys) + (ESCAPE,), 1), scale)
        expected = box_rendering(tuple(keys) + (ESCAPE,), 1, scale)
        deadline = time.monotonic() + 5
        while page.canvas("box-pixels") != expected:
            self.assertLess(time.monotonic(), deadline,
                            f"{what}: the farewell box: "
                            f"{describe_difference(page.canvas('box-pixels'), expected)}")
            time.sleep(0.05)


class ScaleChange(HostilePage):
    """A change of scale whose glyphs the page cannot have, with no offline copy to help."""

    # What keeps the new scale's glyphs away, and how they come back.
    def stop_server(self, page, name):
        self.site.stop()
        page.send("Network.clearBrowserCache")
        return self.restart_server

    def not_found(self, page, name):
        os.rename(self.path(name), self.path(name + ".away"))
        return lambda: os.rename(self.path(name + ".away"), self.path(name))

    def another_build(self, page, name):
        """A file of glyphs this build cannot read (another build's, of another format)."""
        with open(self.path(name), "rb") as glyphs:
            whole = glyphs.read()
        with open(self.path(name), "wb") as glyphs:
            glyphs.write(whole[:len(whole) // 2])

        def back():
            with open(self.path(name), "wb") as glyphs:
                glyphs.write(whole)
        return back

    CAUSES = ("stop_server", "not_found", "another_build")
    CHANGES = [(SMALL, DESKTOP), (DESKTOP, SMALL), (PHONE, TURNED), (PHONE, ZOOMED)]

    def test_the_game_keeps_its_scale_and_takes_the_new_one_at_the_next_change(self):
        for cause in self.CAUSES:
            for before, after in self.CHANGES:
                with self.subTest(cause=cause, change=(before, after)):
                    self.fresh()
                    self.change_without_glyphs(cause, before, after)

    def change_without_glyphs(self, cause, before, after):
        old, new = SCALE[before], SCALE[after]
        page = self.open(before, no_worker=True)
        keys = [CLOCKWISE, DOWN]
        type_keys(page, keys)
        self.assert_shows(page, keys, old, "at first")
        # The box's glyphs come after the first frame: those of the scale the farewell box
        # takes in this view.
        ahead = box_scale_in_view(page, box_rendering(tuple(keys) + (ESCAPE,), 1), old)
        page.wait_for(self.fetched(f"box-{ahead}.bin"), 5, "the box's glyphs did not come")
        back = getattr(self, cause)(page, f"labels-{new}.bin")
        set_viewport(page, *after)
        self.assert_shows(page, keys, old, "the new scale's glyphs cannot be had")
        type_keys(page, [RIGHT])
        keys.append(RIGHT)
        self.assert_shows(page, keys, old, "played on at the old scale")
        # The file comes back: the next change takes the new scale, the same game.
        back()
        set_viewport(page, *before)
        type_keys(page, [CLOCKWISE])
        keys.append(CLOCKWISE)
        self.assert_shows(page, keys, old, "back at the first view")
        set_viewport(page, *after)
        self.assert_shows(page, keys, new, "the next change")
        asked = [url for url in page.requests if url.endswith(f"/labels-{new}.bin")]
        self.assertGreaterEqual(len(asked), 2, "the file that failed was not asked for again")
        self.assert_farewell_box(page, keys, new, "at the new scale")
        page.send("Page.close")

    def test_a_box_whose_glyphs_failed_ahead_of_it_fetches_them_again(self):
        # The box's glyphs come after the first frame; the fetch fails, the file is back by
        # the time the first box opens.
        back = self.not_found(None, "box-1.bin")
        page = self.open(SMALL, no_worker=True)
        page.wait_for(self.fetched("box-1.bin"), 5, "the box's glyphs were not asked for")
        back()
        self.assert_farewell_box(page, [], 1, "after the box's glyphs failed once")

    def test_the_page_starts_at_the_nearest_scale_it_has_and_ends_only_with_none(self):
        os.remove(self.path("labels-4.bin"))
        page = self.open(DESKTOP, no_worker=True)
        self.assert_shows(page, [], 3, "the desktop's scale has no glyphs")
        for scale in range(1, 9):
            if scale != 4:
                os.remove(self.path(f"labels-{scale}.bin"))
        page.send("Network.clearBrowserCache")
        page = self.open(DESKTOP, no_worker=True)
        page.wait_for(ENDED_WHY, 10, "the page with no glyphs at all did not say so")
        self.assertEqual(page.evaluate(ENDED_WHY), f"{NO_GLYPHS} 44 px at scale 4")


class Offline(HostilePage):
    """One visit online; then the server stopped, the HTTP cache cleared and the page loaded
    again."""

    def visit_then_go_offline(self, view, device_scales):
        page = self.open(view)
        page.wait_for(CONTROLLED, 10, "no service worker took the page")
        # The labels' files of the device's scales, and the box's of every scale up to the
        # largest: a box takes the largest scale up to the window's that fits the view.
        wanted = sorted([f"labels-{scale}.bin" for scale in device_scales] +
                        [f"box-{scale}.bin" for scale in range(1, max(device_scales) + 1)])
        deadline = time.monotonic() + 10
        while not set(wanted) <= set(page.evaluate(KEPT)):
            self.assertLess(time.monotonic(), deadline,
                            f"the offline copy holds {sorted(page.evaluate(KEPT))}, not {wanted}")
            time.sleep(0.1)
        self.site.stop()
        page.send("Network.clearBrowserCache")
        return page

    def test_after_one_visit_it_plays_offline_at_every_scale_of_the_device(self):
        # (the first view, and the views it is then resized, turned and zoomed to)
        for first, changes in [(SMALL, [DESKTOP]), (DESKTOP, [SMALL]),
                               (PHONE, [TURNED, ZOOMED, PHONE])]:
            with self.subTest(view=first):
                self.fresh()
                scales = [SCALE[first]] + [SCALE[view] for view in changes]
                page = self.visit_then_go_offline(first, scales)
                self.open(first, page=page)
                keys = [CLOCKWISE, DOWN]
                type_keys(page, keys)
                self.assert_shows(page, keys, SCALE[first], "loaded offline")
                for view in changes:
                    set_viewport(page, *view)
                    self.assert_shows(page, keys, SCALE[view], f"offline, changed to {view}")
                self.assert_farewell_box(page, keys, SCALE[changes[-1]], "offline")
                # Loaded offline turned: at the turned view's scale from the start.
                self.open(changes[0], page=page)
                self.assert_shows(page, [], SCALE[changes[0]], "loaded offline, turned")
                page.send("Page.close")

    def test_a_new_build_keeps_the_scales_the_old_one_kept(self):
        page = self.visit_then_go_offline(PHONE, [5, 7])
        self.restart_server()
        # A new build: its script changed, its worker written anew with the same lists.
        with open(self.path("swivlet.js"), "a", encoding="utf-8") as script:
            script.write("\nwindow.swivletBuild = 2;\n")
        first = ["labels-1.bin", "box-1.bin"]
        later = [f"{name}-{scale}.bin" for scale in range(1, 9)
                 for name in ("labels", "box", "text") if f"{name}-{scale}.bin" not in first]
        subprocess.run(["/usr/bin/python3", OFFLINE_SCRIPT, WORKER_TEMPLATE, self.folder,
                        "index.html", "shell.js", "shell.css", "manifest.webmanifest",
                        "icon.png", "swivlet.js", "swivlet.wasm", "picture2.gif",
                        "picture3.gif", "picture4.gif"] + first + ["--later"] + later,
                       check=True)
        page.evaluate("navigator.serviceWorker.getRegistration().then((r) => r.update())")
        page.wait_for("navigator.serviceWorker.getRegistration().then((r) => !!r.waiting)", 10,
                      "the new build's worker did not install")
        page.send("Page.close")
        # The new build takes over once no page of the old one is open (a page of the host
        # outside the game's folder watches for it); then offline, at a view the new build
        # never showed (the phone turned).
        watcher = self.browser.new_page()
        self.addCleanup(watcher.close)
        watcher.open(self.site.origin + "/index.html")
        watcher.wait_for(f"navigator.serviceWorker.getRegistration({PREFIX!r}).then((r) =>"
                         " !!r && !r.waiting && !!r.active && r.active.state === 'activated')",
                         10, "the new build's worker did not take over")
        self.site.stop()
        watcher.send("Network.clearBrowserCache")
        page = self.open(TURNED)
        self.assertEqual(page.evaluate("window.swivletBuild"), 2, "not the new build")
        self.assert_shows(page, [], 7, "the new build offline, turned")


class Tabs(HostilePage):
    def test_a_layout_chosen_in_one_tab_holds_in_every_open_tab_at_once(self):
        first, second = self.open(SMALL), self.open(SMALL)
        pressed = "document.getElementById('keys-toggle').getAttribute('aria-pressed')"
        for tab in (first, second):
            tab.wait_for("document.documentElement.dataset.surround === 'ready' && "
                         "!document.getElementById('keys-toggle').hidden", 10, "no toggle")
        # Each tab's game has had a key on the keypad's layout before the choice.
        typed = {}
        for tab in (first, second):
            tab.send("Page.bringToFront")
            type_keys(tab, [CLOCKWISE])
            typed[id(tab)] = [CLOCKWISE]
            self.assert_shows(tab, typed[id(tab)], 1, "a key before the choice")
        for chooser, other, layout in [(first, second, "arrows"), (second, first, "keypad")]:
            chooser.send("Page.bringToFront")
            chooser.evaluate("document.getElementById('keys-toggle').click()")
            self.assertEqual(chooser.evaluate("swivletKeys()"), layout)
            other.send("Page.bringToFront")
            other.wait_for(f"{pressed} === {str(layout == 'arrows').lower()!r}", 5,
                           "the other tab's toggle did not follow")
            self.assertEqual(other.evaluate("swivletKeys()"), layout,
                             "the other tab's game did not follow")
            # The arrows play in the other tab on the arrow layout, and do nothing on the keypad's.
            type_keys(other, MOVES_AND_TURNS[:4], ARROWS)
            if layout == "arrows":
                typed[id(other)] += MOVES_AND_TURNS[:4]
            self.assert_shows(other, typed[id(other)], 1, f"the arrows on the {layout} layout")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
