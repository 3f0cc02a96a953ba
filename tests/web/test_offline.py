"""The page as an installable app, from a plain static server under a path prefix: Chromium
finds nothing missing to install it; after one visit it loads and plays with the server gone;
a new build gets a cache of its own and takes over only when no page of the old one is open,
and a worker whose files do not match what the server gives keeps none of them."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from support.devtools import (CLOCKWISE, DOWN, RIGHT, Browser, Site, SITE, type_keys)
from support.game import rendering
from support.web import CANVAS_SHOWN, HOOKS

PREFIX = "/games/swivlet/"
OFFLINE_SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "platform", "web",
                              "shell", "offline.py")
WORKER_TEMPLATE = os.path.join(os.path.dirname(OFFLINE_SCRIPT), "sw.js")
CONTROLLED = "!!navigator.serviceWorker.controller"
CACHES = "caches.keys()"


class Offline(unittest.TestCase):
    """Each test: a copy of the site under a path prefix on a server of its own, and a
    Chromium with a fresh profile."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="swivlet-offline-")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.folder = os.path.join(self.root, PREFIX.strip("/"))
        shutil.copytree(SITE, self.folder)
        with open(os.path.join(self.root, "index.html"), "w", encoding="utf-8") as other:
            other.write("<!doctype html><title>Another page of the host</title>\n")
        self.site = Site(self.root)
        self.addCleanup(self.site.stop)
        self.url = self.site.origin + PREFIX
        self.browser = Browser(scale=1)
        self.addCleanup(self.browser.stop)

    def open(self, path="index.html"):
        page = self.browser.new_page()
        self.addCleanup(page.close)
        page.before_load(HOOKS)
        page.open(self.url + path)
        page.wait_for(CANVAS_SHOWN, 10, "the game's window did not appear on the page")
        return page

    def worker_name(self):
        with open(os.path.join(self.folder, "sw.js"), encoding="utf-8") as worker:
            return re.search(r"var CACHE = \"([^\"]+)\"", worker.read()).group(1)

    def rebuild(self, marker):
        """A new build of the site: its script changed, its worker written anew."""
        with open(os.path.join(self.folder, "swivlet.js"), "a", encoding="utf-8") as script:
            script.write(f"\nwindow.swivletBuild = {marker};\n")
        files = ["index.html", "shell.js", "shell.css", "manifest.webmanifest", "icon.png",
                 "swivlet.js", "swivlet.wasm"]
        subprocess.run(["/usr/bin/python3", OFFLINE_SCRIPT, WORKER_TEMPLATE, self.folder] + files,
                       check=True)

    def test_chromium_finds_it_installable_under_a_path_prefix(self):
        page = self.open("")
        deadline = time.monotonic() + 10
        while True:
            errors = page.send("Page.getInstallabilityErrors")["installabilityErrors"]
            if not errors or time.monotonic() > deadline:
                break
            time.sleep(0.2)
        self.assertEqual(errors, [])
        manifest = page.evaluate("""(async () => {
            const link = document.querySelector('link[rel=manifest]');
            const manifest = await (await fetch(link.href)).json();
            const sizes = async (href) => {
                const image = new Image();
                image.src = new URL(href, link.href).href;
                await image.decode();
                return image.naturalWidth + 'x' + image.naturalHeight;
            };
            const icons = [];
            for (const icon of manifest.icons) icons.push([icon.sizes, await sizes(icon.src)]);
            const shots = [];
            for (const shot of manifest.screenshots) {
                shots.push([shot.form_factor, shot.sizes, await sizes(shot.src), !!shot.label]);
            }
            const touch = document.querySelector('link[rel=apple-touch-icon]').href;
            return [manifest.name, manifest.short_name, manifest.display,
                    !!manifest.theme_color, !!manifest.background_color, icons,
                    await sizes(touch),
                    document.querySelectorAll('meta[name=theme-color]').length > 0,
                    !!manifest.description, manifest.categories, shots];
        })()""")
        # The screenshots as the browser's richer install prompt takes them: one wide, one
        # narrow, each labelled and as large as the manifest says.
        self.assertEqual(manifest, ["Swivlet", "Swivlet", "standalone", True, True,
                                    [["192x192", "192x192"], ["512x512", "512x512"]], "180x180",
                                    True, True, ["games"],
                                    [["wide", "1024x640", "1024x640", True],
                                     ["narrow", "780x1688", "780x1688", True]]])
        # Chromium's own reading of the manifest finds nothing wrong with it.
        self.assertEqual(page.send("Page.getAppManifest").get("errors"), [])
        outside = [url for url in page.requests if not url.startswith(self.url)]
        self.assertEqual(outside, [], "the page asked for files outside its folder")

    def test_after_one_visit_it_loads_and_plays_with_the_server_stopped(self):
        page = self.open()
        page.wait_for(CONTROLLED, 10, "no service worker took the page")
        self.site.stop()
        self.assertEqual(page.evaluate("fetch('not-kept.txt').then(() => 'answered',"
                                       " () => 'no server')"), "no server")
        page.open(self.url + "index.html")
        page.wait_for(CANVAS_SHOWN, 10, "the game did not load without the server")
        keys = [CLOCKWISE, DOWN, RIGHT, CLOCKWISE]
        type_keys(page, keys)
        deadline = time.monotonic() + 5
        while page.canvas() != rendering(keys):
            self.assertLess(time.monotonic(), deadline, "the game did not play offline")
            time.sleep(0.05)

    def test_a_new_build_takes_over_whole_once_no_page_of_the_old_is_open(self):
        first = self.worker_name()
        page = self.open()
        page.wait_for(CONTROLLED, 10, "no service worker took the page")
        self.assertEqual(page.evaluate(CACHES), [first])
        self.rebuild(2)
        second = self.worker_name()
        self.assertNotEqual(second, first, "a new build kept the old cache's name")
        # The open page looks for a new worker and gets one, which waits: the page still runs
        # the old build whole.
        page.evaluate("navigator.serviceWorker.getRegistration().then((r) => r.update())")
        page.wait_for("navigator.serviceWorker.getRegistration().then((r) => !!r.waiting)", 10,
                      "the new build's worker did not install")
        page.open(self.url + "index.html")
        page.wait_for(CANVAS_SHOWN, 10, "the game did not load again")
        self.assertIsNone(page.evaluate("window.swivletBuild"), "a new script in an old page")
        page.send("Page.close")
        # No page of the old build is open: the waiting worker takes over, which the browser
        # does a moment after the last page has gone. A page of the same host outside the
        # game's folder watches for it, so that the next page of the game is the new build's.
        watcher = self.browser.new_page()
        self.addCleanup(watcher.close)
        watcher.open(self.site.origin + "/index.html")
        watcher.wait_for(f"navigator.serviceWorker.getRegistration({PREFIX!r}).then((r) =>"
                         " !!r && !r.waiting && !!r.active && r.active.state === 'activated')",
                         10, "the new build's worker did not take over once the old page closed")
        page = self.open()
        page.wait_for("window.swivletBuild === 2", 10, "the new build did not take over")
        page.wait_for(f"{CACHES}.then((names) => names.join() === {second!r})", 10,
                      "the old build's cache stayed")

        # A worker whose files are not what the server gives (a site copied half-way) keeps
        # nothing, and the build before it stays in charge.
        with open(os.path.join(self.folder, "sw.js"), encoding="utf-8") as worker:
            text = worker.read()
        text = text.replace(second, "swivlet-halfway")
        with open(os.path.join(self.folder, "sw.js"), "w", encoding="utf-8") as worker:
            worker.write(text)
        with open(os.path.join(self.folder, "swivlet.js"), "a", encoding="utf-8") as script:
            script.write("\nwindow.swivletBuild = 3;\n")
        page.evaluate("navigator.serviceWorker.getRegistration().then((r) => r.update())"
                      ".catch(() => null)")
        page.wait_for("navigator.serviceWorker.getRegistration().then((r) => !r.installing)", 10,
                      "the half-way worker is still installing")
        self.assertEqual(page.evaluate(CACHES), [second])
        self.assertFalse(page.evaluate("navigator.serviceWorker.getRegistration()"
                                       ".then((r) => !!(r.waiting || r.installing))"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
