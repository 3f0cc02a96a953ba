#!/usr/bin/python3
"""Takes a screenshot of the browser build's page once the game's window is on it: the site
served from 127.0.0.1, a headless Chromium, its DevTools protocol's screenshot.

Usage: tools/web_screenshot.py OUT.png [--site build-web/site] [--size 360x220]
"""

import argparse
import base64
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "web"))

from devtools import Browser, Site  # noqa: E402


def main():
    arguments = argparse.ArgumentParser(description=__doc__,
                                        formatter_class=argparse.RawDescriptionHelpFormatter)
    arguments.add_argument("out")
    arguments.add_argument("--site", default="build-web/site")
    arguments.add_argument("--size", default="360x220")
    options = arguments.parse_args()
    width, height = (int(side) for side in options.size.split("x"))

    site = Site(options.site)
    browser = Browser()
    try:
        page = browser.new_page()
        page.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=1, mobile=False)
        page.open(site.url)
        page.wait_for("performance.getEntriesByName('swivlet-first-frame').length", 10,
                      "the game's window did not appear")
        shot = page.send("Page.captureScreenshot", format="png")
        with open(options.out, "wb") as picture:
            picture.write(base64.b64decode(shot["data"]))
        page.close()
    finally:
        browser.stop()
        site.stop()


if __name__ == "__main__":
    main()
