#!/usr/bin/python3
"""Measures the browser build against its budgets, with the desktop game beside it in the
same run, and prints one line per figure (medians [min – max]).

- Size: every file the page loads for a first game (read off the DevTools protocol's
  requests once the game has shown its first box, Escape's farewell, so the box's glyphs are
  counted), gzipped at level 9 as a web server would send it, at each scale asked for with
  --scale (the view is 300 × 150 CSS pixels at that device-pixel ratio, which shows the window
  at that scale). Budget: ≤ 100 KB at every scale.
- Start-up: from navigation to the game's first frame on the canvas (the page marks it
  when it puts the first picture on the canvas), in headless Chromium from a local server
  with the browser's cache off, alternated with the desktop game's exec to first frame on
  screen (swivlet_bench_launch on an Xvfb of this script's own). Budget: ≤ 300 ms.
- Idle CPU: utime+stime of every Chromium process over a quiet spell (3 s after the start:
  the game keeps its timers punctual for its first two seconds), with the game's page open
  and with a blank page (the browser's own floor), alternated, beside the desktop game's
  idle CPU, and how often the page's loop woke meanwhile. The budget: the page's share in
  the same class as the desktop game's.

- The offline copy: every file the page's service worker keeps after one visit (the game's
  files, and the glyphs of every scale the page may show on that device), gzipped at level 9,
  on the views of a small window (400 × 300), a desktop (1280 × 800) and a phone (390 × 844
  at ratio 3), each in a browser of its own. It comes after the first game has started, and
  has no budget; it is printed beside the first game's weight.

With --vs OTHER (another build's site, e.g. an older commit's), OTHER's page is loaded
alternately with this one in the same run, and its size and first frame are printed beside.
The start-up is timed at the first scale of --scale (1 by default; the idle CPU at the
default view).

Usage: PYTHONPATH=tests bench/web_bench.py [--site build-web/site] [--build build] [--quick]
       [--vs OTHER] [--scale K[,K...]] [--sizes-only]
"""

import argparse
import gzip
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))

from support.devtools import Browser, Site

BUDGET_BYTES = 100 * 1024
BUDGET_VS_RATIO = 0.7  # the first frame against --vs's
BUDGET_FIRST_FRAME_MS = 300
WIDTH, HEIGHT = 179, 98
# The view (CSS pixels) that shows the window at the device-pixel ratio's scale.
VIEW_WIDTH, VIEW_HEIGHT = 300, 150
TICK = os.sysconf("SC_CLK_TCK")
MODES = {"full": dict(loads=20, idle_rounds=5, settle_s=3, idle_s=10),
         "quick": dict(loads=3, idle_rounds=1, settle_s=3, idle_s=2)}


def spread(values, unit, digits=1):
    return (f"{statistics.median(values):.{digits}f} {unit} "
            f"[{min(values):.{digits}f} – {max(values):.{digits}f}]")


def verdict(met):
    return "met" if met else "MISSED"


class Xvfb:
    """A server of the benchmark's own, black root, for the desktop game."""

    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-noreset", "-nolisten", "tcp", "-br",
             "-screen", "0", "1024x768x24", "-dpi", "96"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as lines:
            self.display = ":" + lines.readline().strip()

    def stop(self):
        self.process.terminate()
        self.process.wait()


def native(build, display, settle_ms, idle_ms):
    launcher = os.path.join(build, "bench", "swivlet_bench_launch")
    done = subprocess.run([launcher, str(WIDTH), str(HEIGHT), str(settle_ms), str(idle_ms),
                           os.path.join(build, "swivlet")], capture_output=True, text=True,
                          timeout=120, env=dict(os.environ, DISPLAY=display), check=False)
    if done.returncode != 0:
        sys.exit(f"web_bench: {launcher} failed: {done.stderr}")
    return {name: float(value) for name, value in
            (pair.split("=") for pair in done.stdout.split())}


def descendants(pid):
    """The process and every process below it."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
                children.setdefault(int(fields[1]), []).append(int(entry))
            except OSError:
                pass
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo.extend(children.get(current, []))
    return found


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total / TICK


FIRST_FRAME = ("(() => { const m = performance.getEntriesByName('swivlet-first-frame');"
               " return m.length ? m[0].startTime : 0; })()")


def fresh_page(browser, scale):
    """A tab with the cache off, past the service worker, on the view that shows scale K."""
    page = browser.new_page()
    page.send("Network.setCacheDisabled", cacheDisabled=True)
    # From the server every time: the page's service worker would serve its own copy.
    page.send("Network.setBypassServiceWorker", bypass=True)
    if scale is not None:
        page.send("Emulation.setDeviceMetricsOverride", width=VIEW_WIDTH, height=VIEW_HEIGHT,
                  deviceScaleFactor=scale, mobile=False)
    return page


def first_frame_ms(browser, url, scale=None):
    page = fresh_page(browser, scale)
    try:
        page.open(url)
        return page.wait_for(FIRST_FRAME, 10, "no first frame"), page.requests
    finally:
        page.close()


def first_game_requests(browser, url, scale):
    """Every URL the page asks for until its first box (Escape's farewell) is open, and the
    scale its window is shown at."""
    page = fresh_page(browser, scale)
    try:
        page.open(url)
        page.wait_for(FIRST_FRAME, 10, "no first frame")
        shown = page.evaluate(f"Math.round(document.getElementById('screen').width / {WIDTH})")
        page.key("Escape", "Escape", 27)
        page.wait_for("!document.getElementById('box').hidden && "
                      "document.getElementById('box-pixels').width > 0", 10, "no farewell box")
        return page.requests, shown
    finally:
        page.close()


# Counts the page's timeouts: the game's loop sets one for every sleep.
COUNT_TIMEOUTS = """
window.benchTimeouts = 0;
const setTimeoutAsBefore = window.setTimeout;
window.setTimeout = function () { ++benchTimeouts; return setTimeoutAsBefore.apply(this, arguments); };
"""


def idle_cpu(browser, url, settle_s, idle_s):
    """(% of one core that the whole browser uses over idle_s with the page open and quiet,
    the page's timeouts a second meanwhile)."""
    page = browser.new_page()
    try:
        page.before_load(COUNT_TIMEOUTS)
        page.open(url)
        time.sleep(settle_s)
        pids = descendants(browser.process.pid)
        timeouts = page.evaluate("window.benchTimeouts")
        before, started = cpu_seconds(pids), time.monotonic()
        time.sleep(idle_s)
        used, spent = cpu_seconds(pids) - before, time.monotonic() - started
        timeouts = page.evaluate("window.benchTimeouts") - timeouts
        return 100 * used / spent, timeouts / spent
    finally:
        page.close()


def main():
    arguments = argparse.ArgumentParser(description=__doc__,
                                        formatter_class=argparse.RawDescriptionHelpFormatter)
    arguments.add_argument("--site", default="build-web/site")
    arguments.add_argument("--build", default="build")
    arguments.add_argument("--quick", action="store_true", help="a short smoke run")
    arguments.add_argument("--vs", help="another site to measure alternately with this one")
    arguments.add_argument("--scale", default="1",
                           help="the scales to weigh the page at, as 1,4,8 or 1-8; the first "
                                "is the one timed")
    arguments.add_argument("--sizes-only", action="store_true",
                           help="weigh the page at each scale, time nothing")
    options = arguments.parse_args()
    mode = MODES["quick" if options.quick else "full"]
    scales = parse_scales(arguments, options.scale)
    timed = scales[0]

    site = Site(options.site)
    other = Site(options.vs) if options.vs else None
    browser = Browser()
    xvfb = Xvfb()
    try:
        print(f"web_bench: {os.cpu_count()} CPUs, headless {browser_version()}, "
              f"medians [min – max]", flush=True)
        # Warm-up: the page cache, the font caches, the browser's first tab.
        first_frame_ms(browser, site.url, timed)
        native(options.build, xvfb.display, 0, 0)
        for scale in scales:
            requests, shown = first_game_requests(browser, site.url, scale)
            print_sizes(f"size at scale {scale} (window shown at {shown}), everything the page "
                        f"loads for a first game", options.site, site, requests)
            if other:
                requests, shown = first_game_requests(browser, other.url, scale)
                print_sizes(f"size of {options.vs} at scale {scale} (window shown at {shown})",
                            options.vs, other, requests)
        for view in OFFLINE_VIEWS:
            print_offline_copy(options.site, options.site, site, view)
            if other:
                print_offline_copy(options.vs, options.vs, other, view)
        if options.sizes_only:
            return

        page_ms, native_ms, other_ms = [], [], []
        for _ in range(mode["loads"]):
            page_ms.append(first_frame_ms(browser, site.url, timed)[0])
            if other:
                other_ms.append(first_frame_ms(browser, other.url, timed)[0])
            native_ms.append(native(options.build, xvfb.display, 0, 0)["startup_ms"])
        median = statistics.median(page_ms)
        print(f"start-up to the first frame at scale {timed}: page (navigation to canvas) "
              f"{spread(page_ms, 'ms')}"
              f", desktop game (exec to screen) {spread(native_ms, 'ms')}, ratio "
              f"{median / statistics.median(native_ms):.2f} (budget page ≤ "
              f"{BUDGET_FIRST_FRAME_MS} ms: {verdict(median <= BUDGET_FIRST_FRAME_MS)}; "
              f"{mode['loads']} runs each, alternated)")
        if other:
            print(f"start-up to the first frame beside {options.vs}: this page "
                  f"{spread(page_ms, 'ms')}, {options.vs} {spread(other_ms, 'ms')}, ratio "
                  f"{median / statistics.median(other_ms):.2f} (budget ≤ {BUDGET_VS_RATIO}: "
                  f"{verdict(median <= BUDGET_VS_RATIO * statistics.median(other_ms))}; "
                  f"{mode['loads']} runs each, alternated in one browser)")

        game_cpu, blank_cpu, native_cpu, wakeups = [], [], [], []
        for _ in range(mode["idle_rounds"]):
            cpu, woken = idle_cpu(browser, site.url, mode["settle_s"], mode["idle_s"])
            game_cpu.append(cpu)
            wakeups.append(woken)
            blank_cpu.append(idle_cpu(browser, "about:blank", mode["settle_s"],
                                      mode["idle_s"])[0])
            native_cpu.append(native(options.build, xvfb.display, mode["settle_s"] * 1000,
                                     mode["idle_s"] * 1000)["cpu_pct"])
        extra = statistics.median(game_cpu) - statistics.median(blank_cpu)
        print(f"idle CPU over {mode['idle_s']} s without input, % of one core: browser with "
              f"the game {spread(game_cpu, '%', 2)}, browser with a blank page "
              f"{spread(blank_cpu, '%', 2)} (the game's share {extra:.2f} %), desktop game "
              f"{spread(native_cpu, '%', 2)}; the game's loop woke {spread(wakeups, 'times', 2)}"
              f" a second ({mode['idle_rounds']} runs each, alternated, after "
              f"{mode['settle_s']} s to settle)")
    finally:
        xvfb.stop()
        browser.stop()
        site.stop()
        if other:
            other.stop()


def parse_scales(arguments, text):
    scales = []
    for part in text.split(","):
        first, _, last = part.partition("-")
        try:
            scales.extend(range(int(first), int(last or first) + 1))
        except ValueError:
            arguments.error(f"--scale: not a scale or a range of scales: {part!r}")
    if not scales or min(scales) < 1:
        arguments.error("--scale: the scales are whole numbers from 1")
    return scales


def print_sizes(what, folder, site, requests):
    """Every file the page asked for, gzipped at level 9, and their sum."""
    files = sorted({url[len(site.origin) + 1:].split("?")[0] for url in requests})
    sizes = {}
    for name in files:
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            with open(path, "rb") as content:
                raw = content.read()
            sizes[name] = (len(raw), len(gzip.compress(raw, 9)))
    total = sum(packed for _, packed in sizes.values())
    listing = ", ".join(f"{name} {raw / 1024:.1f} KB → {packed / 1024:.1f} KB"
                        for name, (raw, packed) in sizes.items())
    print(f"{what}, gzip -9: {total / 1024:.1f} KB (budget ≤ {BUDGET_BYTES // 1024} KB: "
          f"{verdict(total <= BUDGET_BYTES)}; {listing})", flush=True)


# The views the offline copy is weighed on: (CSS width, height, device-pixel ratio).
OFFLINE_VIEWS = [(400, 300, 1), (1280, 800, 1), (390, 844, 3)]
KEPT = ("caches.keys().then((names) => Promise.all(names.map((name) => caches.open(name)"
        ".then((cache) => cache.keys())))).then((lists) => lists.flat().map((request) =>"
        " request.url.split('/').pop()))")


def print_offline_copy(what, folder, site, view):
    """What the offline copy holds after one visit on `view`, once it holds every file of
    glyphs the page asked it to keep."""
    browser = Browser()
    try:
        page = browser.new_page()
        page.send("Emulation.setDeviceMetricsOverride", width=view[0], height=view[1],
                  deviceScaleFactor=view[2], mobile=False)
        page.open(site.url)
        page.wait_for("!!navigator.serviceWorker.controller", 20, "no service worker")
        wanted = page.evaluate("window.swivletOfflineGlyphs ? swivletOfflineGlyphs() : []")
        deadline = time.monotonic() + 20
        while not set(wanted) <= set(page.evaluate(KEPT)) and time.monotonic() < deadline:
            time.sleep(0.1)
        kept = sorted(set(page.evaluate(KEPT)))
        page.close()
    finally:
        browser.stop()
    total = 0
    for name in kept:
        with open(os.path.join(folder, name), "rb") as content:
            total += len(gzip.compress(content.read(), 9))
    glyphs = " ".join(name[:-4] for name in kept if name.endswith(".bin"))
    print(f"offline copy of {what} after one visit on {view[0]} × {view[1]} at ratio {view[2]}, gzip -9: "
          f"{total / 1024:.1f} KB in {len(kept)} files (no budget; glyphs: {glyphs})",
          flush=True)


def browser_version():
    done = subprocess.run(["/usr/bin/chromium", "--version"], capture_output=True, text=True,
                          check=False)
    return done.stdout.strip().splitlines()[-1] if done.stdout.strip() else "chromium"


if __name__ == "__main__":
    main()
