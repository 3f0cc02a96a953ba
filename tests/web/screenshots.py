#!/usr/bin/python3
"""Pictures of the page for the README, taken with the tests' own headless Chromium: at a
phone's size (touch, its on-screen keys shown) and at a desktop's.

Usage: PYTHONPATH=tests /usr/bin/python3 tests/web/screenshots.py [SITE [FOLDER]]
(SITE: build/web/site by default; the pictures go into FOLDER, docs/ by default, as
web-phone.png and web-screenshot.png)"""

import base64
import os
import sys
import time

from support.devtools import Browser, Site

VIEWS = {
    # name: (CSS width, height, device pixels per CSS pixel, a phone's touch screen)
    "web-phone.png": (390, 844, 2, True),
    "web-screenshot.png": (1024, 640, 1, False),
}


def take(browser, site, folder, name, width, height, ratio, phone):
    page = browser.new_page()
    try:
        page.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=ratio, mobile=phone)
        page.send("Emulation.setTouchEmulationEnabled", enabled=phone, maxTouchPoints=5)
        page.open(site.url)
        page.wait_for("!document.getElementById('screen').hidden", 10, "no game on the page")
        page.send("Page.bringToFront")  # the tab in front has the keys, as a player's has
        time.sleep(1)  # the first frames
        shot = page.send("Page.captureScreenshot", format="png")
        with open(os.path.join(folder, name), "wb") as out:
            out.write(base64.b64decode(shot["data"]))
    finally:
        page.close()


def main():
    site_folder = sys.argv[1] if len(sys.argv) > 1 else "build/web/site"
    folder = sys.argv[2] if len(sys.argv) > 2 else "docs"
    site = Site(site_folder)
    browser = Browser()
    try:
        for name, view in VIEWS.items():
            take(browser, site, folder, name, *view)
            print(os.path.join(folder, name))
    finally:
        browser.stop()
        site.stop()


if __name__ == "__main__":
    main()
