#!/usr/bin/env python3
"""Runs the benchmark's programs side by side and prints one line per figure.

Start-up, peak memory and idle CPU come from swivlet_bench_launch, run on the game and on the
floor program alternately (game, floor, game, floor ...) after a warm-up of each; the
timers, the score, idle repaints and input latency come from swivlet_bench_instrumented,
which runs the game's own form in the window. Figures are medians with [min – max].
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
                             timer4_ms=10000)),
    "quick": dict(short_rounds=3, long_rounds=1, settle_ms=2000, idle_ms=2000,
                  inside=dict(settle_ms=1500, idle_ms=2000, turns=200, spacing_us=4000,
                              timer4_ms=1000)),
}

BUDGET_STARTUP_RATIO = 1.5
BUDGET_MEMORY_RATIO = 1.5
BUDGET_IDLE_CPU_PCT = 0.5
BUDGET_TIMER_DEVIATION = 0.01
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

    cpu = {name: figures(name, "cpu_pct", True) for name in programs}
    fine = {name: figures(name, "cpu_pct_schedstat", True) for name in programs}
    game_cpu = statistics.median(cpu["game"])
    print(f"idle CPU, utime+stime over {mode['idle_ms'] / 1000:g} s without input, % of one core: "
          f"game {spread(cpu['game'], '%', 2)}, floor {spread(cpu['floor'], '%', 2)} "
          f"(budget game ≤ {BUDGET_IDLE_CPU_PCT} %: {verdict(game_cpu <= BUDGET_IDLE_CPU_PCT)}; "
          f"{len(cpu['game'])} runs each; schedstat, ns resolution: game "
          f"{statistics.median(fine['game']):.3f} %, floor {statistics.median(fine['floor']):.3f} %)")
    wakes = [s["cpu_pct"] for s in waking_cpu]
    wakes_fine = statistics.median(s["cpu_pct_schedstat"] for s in waking_cpu)
    print(f"idle CPU of the floor woken every 10 ms doing nothing (what 100 wakeups a second "
          f"cost here): {spread(wakes, '%', 2)}, schedstat {wakes_fine:.3f} %; the game's "
          f"ratio to it {game_cpu / statistics.median(wakes) if statistics.median(wakes) else float('nan'):.2f} "
          f"(schedstat {statistics.median(fine['game']) / wakes_fine if wakes_fine else float('nan'):.2f})")

    inside = mode["inside"]
    report = run([os.path.join(build, "bench", "swivlet_bench_instrumented"),
                  str(inside["settle_ms"]), str(inside["idle_ms"]), str(inside["turns"]),
                  str(inside["spacing_us"]), str(inside["timer4_ms"])])
    got = parse(report)
    idle_s = got["idle_s"]
    for number in range(1, 6):
        name = f"timer{number}"
        nominal, per_s = got[f"{name}_nominal_per_s"], got[f"{name}_per_s"]
        line = (f"{name} ticks over {idle_s:.1f} s idle: {per_s:.2f}/s against {nominal:g}/s "
                f"(spacing median {got[f'{name}_spacing_p50_ms']:.2f} ms, "
                f"max {got[f'{name}_spacing_max_ms']:.2f} ms)")
        if nominal == 100:
            deviation = abs(per_s - nominal) / nominal
            line += f", off by {100 * deviation:.2f} % (budget ≤ 1 %: {verdict(deviation <= BUDGET_TIMER_DEVIATION)})"
        elif nominal == 0:
            line = (f"{name} ticks over {idle_s:.1f} s idle: {per_s:.2f}/s: not running while idle "
                    "(the game enables it only on a solve, and its first tick ends the game)")
        print(line)
    per_s = got["timer4_enabled_per_s"]
    deviation = abs(per_s - 100) / 100
    print(f"timer4 enabled for {inside['timer4_ms'] / 1000:g} s with a counting handler in place of "
          f"the game's: {per_s:.2f}/s against 100/s (spacing median "
          f"{got['timer4_enabled_spacing_p50_ms']:.2f} ms, max {got['timer4_enabled_spacing_max_ms']:.2f} ms), "
          f"off by {100 * deviation:.2f} % (budget ≤ 1 %: {verdict(deviation <= BUDGET_TIMER_DEVIATION)})")
    score = got["score_per_s"]
    print(f"score over {idle_s:.1f} s idle: falls {score:.1f} points/s against 200/s, off by "
          f"{100 * abs(score - 200) / 200:.2f} %")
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


if __name__ == "__main__":
    main()
