#!/usr/bin/python3
"""Measures what the page costs its own renderer process, beside other builds' pages and a
blank page in the same run, and prints one line per figure (medians [min – max]).

- Renderer CPU: the run time of every thread of the page's renderer process (the first
  field of /proc/PID/task/*/schedstat, in nanoseconds: clock ticks are too coarse for a page
  that sleeps a second at a time) over a quiet spell of 10 s, from 3 s after the first frame
  (the game keeps its timers punctual for its first two seconds), in % of one core.
  Budget: ≤ 0.5 × the first --vs page's. The same figure is also split by thread: the main
  thread (the page's scripts and program, layout, painting), the pool (among the browser's
  background tasks, V8's compiling of hot code and its garbage collector's marking), and
  every other (the compositor, the I/O thread, a service worker's).
- The browser's gamepad polling: the run time of the browser's "Gamepad polling" threads
  (Chromium polls pads in its own process for as long as a page listens for one) over the
  quiet spell and over the second after the game's end (for the blank page, the second
  after the spell), in % of one core.
- Renderer private memory: Private_Clean + Private_Dirty of /proc/PID/smaps_rollup once a
  whole game has been played after that spell (a shortest solution typed, the score box and
  the end box closed with Enter, the game ended), a second after its end and a collection of
  the page's garbage. Budget: ≤ 0.8 × the first --vs page's.

Each run is a fresh tab of one headless Chromium, as a first visit (the origin's storage, its
service worker and the browser's cache cleared before). The page's own renderer is told from
the browser's others by a test allocation once the figures are read: the page fills a marker
buffer of 128 MB, and the one renderer whose private memory grows by it is the page's. The
sites and a blank page take turns, run after run.

With --calls, one more tab per site (not counted above) wraps every function the page's
WebAssembly imports in a counter, and prints the calls out to JavaScript over a quiet spell,
by import, beside the other builds': the exception wrappers (invoke_*) and the page's own.

Usage: PYTHONPATH=tests /usr/bin/python3 bench/web_idle_bench.py [--site build-web/site]
       [--vs OTHER_SITE]... [--runs N] [--scale K] [--settle S] [--calls] [--quick]
(tests/swivlet_print_board, for the game's start board, from --build, build/ by default.)
"""

import argparse
import os
import re
import statistics
import sys
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from support.devtools import RETURN, Browser, Site, type_keys  # noqa: E402
from support.solver import shortest_solution  # noqa: E402
from web_bench import (FIRST_FRAME, VIEW_HEIGHT, VIEW_WIDTH, browser_version,  # noqa: E402
                       descendants, spread, verdict)

BUDGET_CPU_RATIO = 0.5
BUDGET_MEMORY_RATIO = 0.8
MARKER_BYTES = 128 << 20
MODES = {"full": dict(runs=5, settle_s=3, idle_s=10),
         "quick": dict(runs=1, settle_s=3, idle_s=2)}
BLANK = "about:blank"
MIB = 1 << 20

# Wraps every function the program's WebAssembly imports in a counter (benchCalls, by name),
# whichever way the page instantiates it.
COUNT_CALLS = """
window.benchCalls = {};
(() => {
  const counted = (imports) => {
    for (const space of Object.keys(imports || {})) {
      const functions = imports[space];
      for (const name of Object.keys(functions)) {
        const original = functions[name];
        if (typeof original !== 'function') continue;
        functions[name] = function () {
          benchCalls[name] = (benchCalls[name] || 0) + 1;
          return original.apply(this, arguments);
        };
      }
    }
    return imports;
  };
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = function (source, imports) {
    return instantiate.call(this, source, counted(imports));
  };
  const streaming = WebAssembly.instantiateStreaming;
  if (streaming) {
    WebAssembly.instantiateStreaming = function (source, imports) {
      return streaming.call(this, source, counted(imports));
    };
  }
})();
"""


def renderers(browser):
    """The browser's renderer processes, by pid."""
    found = []
    for pid in descendants(browser.process.pid):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as line:
                if b"--type=renderer" in line.read():
                    found.append(pid)
        except OSError:
            pass
    return found


# The renderer's threads in three groups: its main thread (the page's scripts, its program,
# layout and painting), the pool (V8's compiling of hot code and its garbage collector's
# marking and sweeping, among the browser's other background tasks), and every other.
THREAD_GROUPS = ("main thread", "pool", "other")


def thread_times_ns(pid):
    """{thread id: (its name, the time it has run so far in nanoseconds)} of the process's
    threads (those that end meanwhile are left out); None once the process has gone."""
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return None
    times = {}
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as name:
                comm = name.read()
            with open(f"/proc/{pid}/task/{task}/schedstat") as stat:
                times[task] = (comm, int(stat.read().split()[0]))
        except (OSError, ValueError, IndexError):
            pass
    return times


def run_times_ns(pid):
    """The time the threads of the process have run so far, in nanoseconds, by group of
    THREAD_GROUPS; None once it has gone."""
    threads = thread_times_ns(pid)
    if threads is None:
        return None
    times = dict.fromkeys(THREAD_GROUPS, 0)
    for task, (comm, spent) in threads.items():
        group = ("main thread" if task == str(pid) else
                 "pool" if comm.startswith("ThreadPool") else "other")
        times[group] += spent
    return times


def private_bytes(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            fields = dict(line.split(":", 1) for line in rollup if ":" in line)
    except OSError:
        return None
    return sum(int(fields[name].split()[0]) * 1024 for name in ("Private_Clean", "Private_Dirty"))


def fresh_tab(browser, site, scale):
    """A tab as for a first visit: nothing of the origin kept, no cache; at `scale`, the view
    that shows the window at that scale."""
    page = browser.new_page()
    if site is not None:
        page.send("Storage.clearDataForOrigin", origin=site.origin, storageTypes="all")
    page.send("Network.clearBrowserCache")
    if scale is not None:
        page.send("Emulation.setDeviceMetricsOverride", width=VIEW_WIDTH, height=VIEW_HEIGHT,
                  deviceScaleFactor=scale, mobile=False)
    return page


def close_tab(browser, page, site, pid):
    """Closes the tab, and its origin's service worker with its storage, and waits until its
    renderer has gone, so that no run shares it."""
    if site is not None:
        page.send("Storage.clearDataForOrigin", origin=site.origin, storageTypes="all")
    target = page.send("Target.getTargetInfo")["targetInfo"]["targetId"]
    page.close()
    with urllib.request.urlopen(f"http://127.0.0.1:{browser.port}/json/close/{target}",
                                timeout=10):
        pass
    deadline = time.monotonic() + 10
    while pid is not None and os.path.exists(f"/proc/{pid}"):
        if time.monotonic() > deadline:
            sys.exit(f"web_idle_bench: the renderer {pid} stayed after its tab closed")
        time.sleep(0.05)


def box_text(page):
    return page.evaluate("document.getElementById('box').hidden ? null : "
                         "document.getElementById('box-text').textContent")


def play_a_game(page, solution):
    """The shortest solution, then Enter on the score box and on the end box."""
    type_keys(page, solution)
    page.wait_for("!document.getElementById('box').hidden", 10, "no score box")
    score = box_text(page)
    page.key(*RETURN)
    page.wait_for(f"(() => {{ const text = document.getElementById('box').hidden ? null : "
                  f"document.getElementById('box-text').textContent; "
                  f"return text !== null && text !== {score!r}; }})()", 10, "no end box")
    page.key(*RETURN)
    page.wait_for("!document.getElementById('ended').hidden", 10, "the game did not end")


def page_renderer(browser, page, before):
    """The renderer whose private memory grows by the marker the page fills, of those in
    `before` ({pid: private bytes})."""
    page.evaluate(f"(() => {{ window.benchMarker = new Uint8Array({MARKER_BYTES}).fill(1); "
                  f"return benchMarker.length; }})()")
    grown = {pid: (private_bytes(pid) or 0) - size for pid, size in before.items()
             if size is not None}
    found = [pid for pid, growth in grown.items() if growth >= MARKER_BYTES * 3 // 4]
    if len(found) != 1:
        sys.exit(f"web_idle_bench: no one renderer took the marker: grown by {grown}")
    page.evaluate("delete window.benchMarker")
    return found[0]


def pad_polling_ns(browser):
    """The time the browser's gamepad polling threads (Chromium polls pads, in the browser's
    own process, for as long as a page listens for one) have run so far, in nanoseconds."""
    return sum(spent for pid in descendants(browser.process.pid)
               for comm, spent in (thread_times_ns(pid) or {}).values()
               if comm.startswith("Gamepad polling"))


def measure(browser, site, scale, solution, settle_s, idle_s):
    """(renderer CPU in % of one core over the quiet spell by THREAD_GROUPS, private bytes
    after a game, the browser's gamepad polling in % of one core over the quiet spell and over
    the second after the game's end) of a fresh tab of `site` (None: a blank page, no
    game)."""
    page = fresh_tab(browser, site, scale)
    pid = None
    try:
        if site is None:
            page.send("Page.navigate", url=BLANK)
        else:
            page.open(site.url)
            page.wait_for(FIRST_FRAME, 10, "no first frame")
        time.sleep(settle_s)
        pids = renderers(browser)
        before = {pid: run_times_ns(pid) for pid in pids}
        polled = pad_polling_ns(browser)
        started = time.monotonic()
        time.sleep(idle_s)
        after = {pid: run_times_ns(pid) for pid in pids}
        spent = time.monotonic() - started
        pads = [100 * (pad_polling_ns(browser) - polled) / 1e9 / spent]
        if site is not None:
            play_a_game(page, solution)
        polled, started = pad_polling_ns(browser), time.monotonic()
        time.sleep(1)
        pads.append(100 * (pad_polling_ns(browser) - polled) / 1e9 / (time.monotonic() - started))
        # What the page holds, not what its garbage collector has yet to take back.
        page.send("HeapProfiler.collectGarbage")
        memory = {pid: private_bytes(pid) for pid in pids}
        pid = page_renderer(browser, page, memory)
        if before[pid] is None or after[pid] is None:
            sys.exit("web_idle_bench: the page's renderer was not there throughout")
        return ({group: 100 * (after[pid][group] - before[pid][group]) / 1e9 / spent
                 for group in THREAD_GROUPS}, memory[pid], pads)
    finally:
        close_tab(browser, page, site, pid)


def count_calls(browser, site, scale, settle_s, idle_s):
    """The calls out to JavaScript over the quiet spell, by import: {name: count}."""
    page = fresh_tab(browser, site, scale)
    try:
        page.before_load(COUNT_CALLS)
        page.open(site.url)
        page.wait_for(FIRST_FRAME, 10, "no first frame")
        time.sleep(settle_s)
        first = page.evaluate("benchCalls")
        time.sleep(idle_s)
        last = page.evaluate("benchCalls")
        return {name: count - first.get(name, 0) for name, count in last.items()
                if count - first.get(name, 0) > 0}
    finally:
        close_tab(browser, page, site, None)


def import_names(folder):
    """The program's imports by the short names its glue gives them (asmLibraryArg), when the
    glue says: {short: name}."""
    try:
        with open(os.path.join(folder, "swivlet.js"), encoding="utf-8") as glue:
            found = re.search(r"asmLibraryArg\s*=\s*{([^}]*)}", glue.read())
    except OSError:
        return {}
    return dict(re.findall(r'"?([\w$]+)"?\s*:\s*([\w$]+)', found.group(1))) if found else {}


def print_calls(name, calls, idle_s):
    names = import_names(name)
    calls = {names.get(call, call).lstrip("_"): count for call, count in calls.items()}
    total = sum(calls.values())
    wrapped = sum(count for call, count in calls.items() if call.startswith("invoke_"))
    listing = ", ".join(f"{call} {count}" for call, count in
                        sorted(calls.items(), key=lambda item: -item[1])[:8])
    print(f"calls out to JavaScript over {idle_s} s quiet, {name}: {total} "
          f"({wrapped} through invoke_*){'; ' + listing if listing else ''}", flush=True)


def main():
    arguments = argparse.ArgumentParser(description=__doc__,
                                        formatter_class=argparse.RawDescriptionHelpFormatter)
    arguments.add_argument("--site", default="build-web/site")
    arguments.add_argument("--build", default="build")
    arguments.add_argument("--vs", action="append", default=[],
                           help="another site to measure in turn with this one (the first "
                                "is the one the budgets are against)")
    arguments.add_argument("--runs", type=int, help="runs of each (5 by default)")
    arguments.add_argument("--scale", type=int,
                           help="show the window at this scale (a 300 × 150 view at this "
                                "device-pixel ratio); the browser's default view otherwise")
    arguments.add_argument("--settle", type=float,
                           help="seconds from the first frame to the quiet spell (3 by "
                                "default: the game keeps its timers punctual for its first two)")
    arguments.add_argument("--calls", action="store_true",
                           help="also count the calls out to JavaScript in a quiet spell")
    arguments.add_argument("--quick", action="store_true", help="a short smoke run")
    options = arguments.parse_args()
    mode = dict(MODES["quick" if options.quick else "full"])
    if options.runs:
        mode["runs"] = options.runs
    if options.settle is not None:
        mode["settle_s"] = options.settle
    os.environ.setdefault("SWIVLET_PRINT_BOARD",
                          os.path.join(options.build, "tests", "swivlet_print_board"))
    from support.game import start_board  # reads SWIVLET_PRINT_BOARD as it loads
    solution = shortest_solution(start_board())

    names = [options.site] + options.vs
    sites = {name: Site(name) for name in names}
    browser = Browser()
    try:
        print(f"web_idle_bench: {os.cpu_count()} CPUs, headless {browser_version()}, "
              f"scale {options.scale or 'of the default view'}, quiet spell from "
              f"{mode['settle_s']:g} s after the first frame, medians [min – max]", flush=True)
        measure(browser, sites[names[0]], options.scale, solution, 1, 1)  # warm-up
        cpu = {name: [] for name in names + [BLANK]}
        threads = {name: {group: [] for group in THREAD_GROUPS} for name in names + [BLANK]}
        polling = {name: [] for name in names + [BLANK]}
        memory = {name: [] for name in names + [BLANK]}
        for run in range(mode["runs"]):
            # Each run in another order, so that no site is always the one after the blank.
            order = names + [BLANK]
            shift = run % len(order)
            for name in order[shift:] + order[:shift]:
                used, private, pads = measure(browser, sites.get(name), options.scale, solution,
                                        mode["settle_s"], mode["idle_s"])
                cpu[name].append(sum(used.values()))
                for group, share in used.items():
                    threads[name][group].append(share)
                memory[name].append(private / MIB)
                polling[name].append(pads)
        runs = f"{mode['runs']} runs each, in turn"
        for name in names + [BLANK]:
            print(f"{name}: renderer CPU over {mode['idle_s']} s quiet {spread(cpu[name], '%', 3)}"
                  f", renderer private memory after a game {spread(memory[name], 'MiB')}"
                  f" ({runs})", flush=True)
            print("  of which " + ", ".join(f"{group} {spread(threads[name][group], '%', 3)}"
                                            for group in THREAD_GROUPS), flush=True)
            print(f"  the browser's gamepad polling: over the quiet spell "
                  f"{spread([quiet for quiet, _ in polling[name]], '%', 2)}, over the second "
                  f"after the end {spread([ended for _, ended in polling[name]], '%', 2)}",
                  flush=True)
        if options.vs:
            against = options.vs[0]
            cpu_ratio = statistics.median(cpu[names[0]]) / statistics.median(cpu[against])
            memory_ratio = (statistics.median(memory[names[0]]) /
                            statistics.median(memory[against]))
            print(f"{names[0]} against {against}: renderer CPU ratio {cpu_ratio:.2f} (budget ≤ "
                  f"{BUDGET_CPU_RATIO}: {verdict(cpu_ratio <= BUDGET_CPU_RATIO)}), private "
                  f"memory ratio {memory_ratio:.2f} (budget ≤ {BUDGET_MEMORY_RATIO}: "
                  f"{verdict(memory_ratio <= BUDGET_MEMORY_RATIO)})", flush=True)
            for other in options.vs[1:]:
                cpu_ratio = statistics.median(cpu[other]) / statistics.median(cpu[against])
                memory_ratio = (statistics.median(memory[other]) /
                                statistics.median(memory[against]))
                print(f"{other} against {against}: renderer CPU ratio {cpu_ratio:.2f}, private "
                      f"memory ratio {memory_ratio:.2f}", flush=True)
        if options.calls:
            for name in names:
                print_calls(name, count_calls(browser, sites[name], options.scale,
                                              mode["settle_s"], mode["idle_s"]), mode["idle_s"])
    finally:
        browser.stop()
        for site in sites.values():
            site.stop()


if __name__ == "__main__":
    main()
