#!/usr/bin/env python3
"""Runs the benchmark's programs side by side and prints one line per figure.

Start-up, peak memory, idle CPU and idle wakeups come from swivlet_bench_launch, run on the
game and on the floor program alternately (game, floor, game, floor ...) after a warm-up of
each; the loop's wakeups after a key, the ticks against the 10 ms slots elapsed (idle, after
keys, across a stop), the score, idle repaints, input latency and the solving key's beep
come from swivlet_bench_instrumented, which runs the game's own form in the window. Figures
are medians with [min – max].
"""

import argparse
import os
import statistics
import subprocess
import sys

WIDTH, HEIGHT = 179, 98

# Samples per mode: start-up rounds without an idle spell, rounds with the 2 s settle and
# the idle spell (memory and CPU), the idle spell, and the in-process run's settings.
MODES = {
    "full": dict(short_rounds=15, long_rounds=5, settle_ms=2000, idle_ms=10000,
                 inside=dict(settle_ms=2000, idle_ms=10000, turns=3000, spacing_us=4000,
                             stop_ms=3000)),
    "quick": dict(short_rounds=3, long_rounds=1, settle_ms=2000, idle_ms=2000,
                  inside=dict(settle_ms=2000, idle_ms=2000, turns=200, spacing_us=4000,
                              stop_ms=1000)),
}

BUDGET_STARTUP_RATIO = 1.0
BUDGET_MEMORY_RATIO = 1.3
BUDGET_IDLE_CPU_TO_WAKER = 0.1
BUDGET_WAKEUPS_PER_S = 2
BUDGET_TICKS_OFF = 1
BUDGET_BEEP_MS = 20
BUDGET_LATENCY_P99_MS = 1.0


def parse(line):
    """name=value pairs, as the programs print them, into a dict of floats."""
    values = {}
    for pair in line.split():
        name, _, value = pair.partition("=")
        values[name] = float(value)
    return values


def run(command):
    done = subprocess.run(command, capture_output=True, text=True, timeout=300, check=False)
    if done.returncode != 0:
        sys.exit(f"bench: {' '.join(command)} failed ({done.returncode}):\n{done.stderr}")
    return done.stdout


def launch(build, program, settle_ms, idle_ms):
    line = run([os.path.join(build, "bench", "swivlet_bench_launch"), str(WIDTH), str(HEIGHT),
                str(settle_ms), str(idle_ms), *program])
    return parse(line)


def spread(values, unit, digits):
    return (f"{statistics.median(values):.{digits}f} {unit} "
            f"[{min(values):.{digits}f} – {max(values):.{digits}f}]")


def verdict(met):
    return "met" if met else "MISSED"


def main():
    arguments = argparse.ArgumentParser(description=__doc__)
    arguments.add_argument("--build", required=True)
    arguments.add_argument("--mode", choices=MODES, default="full")
    options = arguments.parse_args()
    mode = MODES[options.mode]
    build = options.build
    floor = os.path.join(build, "bench", "swivlet_bench_floor")
    programs = {"game": [os.path.join(build, "swivlet")], "floor": [floor]}
    # Only for idle CPU: the floor waking every 10 ms, the cost of a 10 ms timer's wakeups.
    waking = [floor, "--wake-every-10ms"]

    print(f"bench: {options.mode} run on DISPLAY={os.environ.get('DISPLAY')}, "
          f"{os.cpu_count()} CPUs, medians [min – max]", flush=True)
    for program in programs.values():  # warm-up: page cache, font cache, X server
        launch(build, program, 0, 0)

    samples = {name: [] for name in programs}
    waking_cpu = []
    rounds = [(0, 0)] * mode["short_rounds"] + [(mode["settle_ms"], mode["idle_ms"])] * mode["long_rounds"]
    for settle_ms, idle_ms in rounds:
        for name, program in programs.items():
            result = launch(build, program, settle_ms, idle_ms)
            result["long"] = idle_ms > 0
            samples[name].append(result)
        if idle_ms > 0:
            waking_cpu.append(launch(build, waking, settle_ms, idle_ms))

    def figures(name, key, long_only=False):
        return [s[key] for s in samples[name] if s["long"] or not long_only]

    startup = {name: figures(name, "startup_ms") for name in programs}
    ratio = statistics.median(startup["game"]) / statistics.median(startup["floor"])
    poll_us = statistics.median(figures("game", "poll_us") + figures("floor", "poll_us"))
    print(f"start-up, exec to first frame on screen: game {spread(startup['game'], 'ms', 1)}, "
          f"floor {spread(startup['floor'], 'ms', 1)}, ratio {ratio:.2f} "
          f"(budget ≤ {BUDGET_STARTUP_RATIO}: {verdict(ratio <= BUDGET_STARTUP_RATIO)}; "
          f"{len(startup['game'])} runs each, screen polled every {poll_us / 1000:.2f} ms)")

    memory = {name: [kb / 1024 for kb in figures(name, "hwm_kb", True)] for name in programs}
    ratio = statistics.median(memory["game"]) / statistics.median(memory["floor"])
    print(f"peak memory, VmHWM {mode['settle_ms'] / 1000:g} s after the first frame: "
          f"game {spread(memory['game'], 'MiB', 1)}, floor {spread(memory['floor'], 'MiB', 1)}, "
          f"ratio {ratio:.2f} (budget ≤ {BUDGET_MEMORY_RATIO}: "
          f"{verdict(ratio <= BUDGET_MEMORY_RATIO)}; {len(memory['game'])} runs each)")

    pss = {name: [kb / 1024 for kb in figures(name, "pss_kb", True)] for name in programs}
    print(f"proportional memory, Pss at the same moment: game {spread(pss['game'], 'MiB', 1)}, "
          f"floor {spread(pss['floor'], 'MiB', 1)}")

    fine = {name: figures(name, "cpu_pct_schedstat", True) for name in programs}
    wakes_fine = statistics.median(s["cpu_pct_schedstat"] for s in waking_cpu)
    game_fine = statistics.median(fine["game"])
    ratio = game_fine / wakes_fine if wakes_fine else float("nan")
    print(f"idle CPU over {mode['idle_ms'] / 1000:g} s without input, from "
          f"{mode['settle_ms'] / 1000:g} s after the first frame, schedstat, % of one core: "
          f"game {spread(fine['game'], '%', 4)}, floor {spread(fine['floor'], '%', 4)}, "
          f"floor woken every 10 ms doing nothing {spread([s['cpu_pct_schedstat'] for s in waking_cpu], '%', 4)}; "
          f"game / 10 ms waker {ratio:.3f} (budget ≤ {BUDGET_IDLE_CPU_TO_WAKER}: "
          f"{verdict(ratio <= BUDGET_IDLE_CPU_TO_WAKER)}; {len(fine['game'])} runs each)")
    wakeups = {name: figures(name, "wakeups_per_s", True) for name in programs}
    game_wakeups = statistics.median(wakeups["game"])
    print(f"idle wakeups a second, all threads (schedstat): game {spread(wakeups['game'], '/s', 2)}, "
          f"floor {spread(wakeups['floor'], '/s', 2)}, 10 ms waker "
          f"{spread([s['wakeups_per_s'] for s in waking_cpu], '/s', 1)} "
          f"(budget game ≤ {BUDGET_WAKEUPS_PER_S}: {verdict(game_wakeups <= BUDGET_WAKEUPS_PER_S)})")

    inside = mode["inside"]
    report = run([os.path.join(build, "bench", "swivlet_bench_instrumented"),
                  str(inside["settle_ms"]), str(inside["idle_ms"]), str(inside["turns"]),
                  str(inside["spacing_us"]), str(inside["stop_ms"])])
    got = parse(report)
    idle_s = got["idle_s"]
    loop_wakeups = got["idle_wakeups_per_s"]
    print(f"the loop's wakeups over {idle_s:g} s idle, from {inside['settle_ms'] / 1000:g} s after "
          f"the last key: {loop_wakeups:.2f}/s (budget ≤ {BUDGET_WAKEUPS_PER_S}: "
          f"{verdict(loop_wakeups <= BUDGET_WAKEUPS_PER_S)})")
    for probe, what in (("idle", f"after {idle_s:g} s idle"),
                        ("after_keys", f"after {int(got['turns'])} turns"),
                        ("after_stop", f"a second after a {got['stop_ms'] / 1000:.1f} s SIGSTOP")):
        slots = int(got[f"{probe}_slots"])
        ticks = {n: int(got[f"{probe}_timer{n}_ticks"]) for n in (1, 2, 5)}
        # Timer2 runs from Timer3's first tick, 100 slots after the start.
        off = max(abs(ticks[1] - slots), abs(ticks[5] - slots), abs(ticks[2] - (slots - 100)))
        score, predicted = int(got[f"{probe}_score"]), int(got[f"{probe}_score_predicted"])
        print(f"ticks seen by a key {what}: {slots} slots of 10 ms since the start; Timer1 "
              f"{ticks[1]}, Timer5 {ticks[5]}, Timer2 {ticks[2]} (from slot 100); score {score} "
              f"against 5000 - 2 x slots = {predicted} (budget ± {BUDGET_TICKS_OFF} tick: "
              f"{verdict(off <= BUDGET_TICKS_OFF and abs(score - predicted) <= 2 * BUDGET_TICKS_OFF)})")
    repaints = int(got["idle_repaints"])
    print(f"repaints over {idle_s:.1f} s idle: {repaints} (budget 0: {verdict(repaints == 0)})")
    p99 = got["latency_p99_ms"]
    print(f"input latency, key arrival in the event loop to frame presented, {int(got['turns'])} "
          f"turns (keypad 5/7 every {inside['spacing_us'] / 1000:g} ms): p50 {got['latency_p50_ms']:.3f} ms, "
          f"p99 {p99:.3f} ms, max {got['latency_max_ms']:.3f} ms "
          f"(budget p99 ≤ {BUDGET_LATENCY_P99_MS} ms: {verdict(p99 <= BUDGET_LATENCY_P99_MS)})")
    print(f"input latency, SDL_PushEvent to frame presented: p50 {got['push_to_present_p50_ms']:.3f} ms, "
          f"p99 {got['push_to_present_p99_ms']:.3f} ms (of which push to arrival: p50 "
          f"{got['push_to_arrival_p50_ms']:.3f} ms, p99 {got['push_to_arrival_p99_ms']:.3f} ms)")
    beep = got["solving_key_to_beep_ms"]
    end, end_predicted = int(got["end_score"]), int(got["end_score_predicted"])
    print(f"a solve typed after 5 s of quiet ({int(got['solve_keys'])} keys): solving key's arrival "
          f"to the beep {beep:.2f} ms (budget ≤ {BUDGET_BEEP_MS} ms: {verdict(beep <= BUDGET_BEEP_MS)}); "
          f"score at the end tick {end} against {end_predicted} from the elapsed time "
          f"({verdict(abs(end - end_predicted) <= 2 * BUDGET_TICKS_OFF)})")


if __name__ == "__main__":
    main()
