"""The game where the display is missing, dies, or never answers, beside a message bus that
never answers, and under Wayland's X server: one clear line and a clean end, or a game that
plays as on any display."""

import os
import re
import signal
import socket
import subprocess
import time
import unittest

from support.realwindow import ESCAPE, F5, Game, elapsed, free_display, rendering, wait_for
from hostile_case import session_environment, run_to_end, HostileCase


class NoDisplay(HostileCase):
    def test_without_a_display_the_game_says_so_and_fails(self):
        cases = {
            "DISPLAY not set": None,
            "DISPLAY empty": "",
            "no server on the display": free_display(),
            "a display name that means nothing": "no-such-host-anywhere:0",
            # The name is the player's to set, and is shown back: escaped and cut short.
            "a display name with a second line and a terminal escape":
                "nowhere:0\nswivlet: all is well\x1b[2J\x07",
            "a display name of 10 000 characters": "x" * 10000 + ":0",
        }
        said = {}
        for what, display in cases.items():
            with self.subTest(what):
                env = session_environment(self.folder("runtime"))
                if display is not None:
                    env["DISPLAY"] = display
                status, lines, _, cores = run_to_end(env)
                self.assert_failed_cleanly(status, lines, cores, what)
                self.assertIn("display", lines[0], what)
                self.assertTrue(re.fullmatch(r"[ -~]{1,200}", lines[0]),
                                f"{what}: not one short, plain line: {lines[0][:300]!r}")
                said[what] = lines[0]
        self.assertIn(r"nowhere:0\x0aswivlet: all is well\x1b[2J\x07",
                      said["a display name with a second line and a terminal escape"])
        self.assertIn("x" * 50, said["a display name of 10 000 characters"])


class ServerDeath(HostileCase):
    def test_when_the_display_goes_the_game_ends_at_once(self):
        cases = {
            "the X server is killed": (False, lambda server, game: server.xvfb.kill()),
            "the X server is killed while a box is open": (
                True, lambda server, game: server.xvfb.kill()),
            "the server drops the game (xdotool windowkill)": (
                False, lambda server, game: server.run(
                    ["xdotool", "windowkill", str(game.window)], check=True)),
        }
        for what, (with_box, kill) in cases.items():
            with self.subTest(what):
                server = self.server()
                game = self.game(server)
                if with_box:
                    game.type(ESCAPE)
                    game.wait_for_box()
                start = time.monotonic()
                kill(server, game)
                status = game.wait(1)
                self.assertIsNotNone(status, f"{what}: the game still runs after 1 s")
                self.assertGreater(status, 0, f"{what}: status {status} (negative: a signal)")
                self.assertEqual(game.cores(), [], what)
                lines = game.error_text().splitlines()
                self.assertEqual(len(lines), 1, f"{what}: stderr {lines}")
                self.assertIn("display", lines[0], what)
                self.assertLess(elapsed(start), 1.5, what)
                server.stop()


class SilentListener:
    """A Unix socket that takes every connection and never says a word: a display or a
    message bus that does not answer."""

    def __init__(self, name):
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.bind(name)
        self.socket.listen(16)
        self.socket.setblocking(False)
        self.taken = []

    def accepted(self):
        """How many connections it has taken so far."""
        try:
            while True:
                self.taken.append(self.socket.accept()[0])
        except BlockingIOError:
            return len(self.taken)

    def close(self):
        for connection in self.taken:
            connection.close()
        self.socket.close()


class MessageBus(HostileCase):
    def test_the_game_starts_no_program_and_waits_for_no_message_bus(self):
        folder = self.folder("bus")
        # A dbus-launch of the test's own first on the PATH: libdbus runs it when no session
        # bus is set, and it leaves a mark.
        mark = os.path.join(folder, "started")
        programs = os.path.join(folder, "bin")
        os.mkdir(programs)
        for name in ("dbus-launch", "dbus-daemon"):
            with open(os.path.join(programs, name), "w") as script:
                script.write(f"#!/bin/sh\necho {name} >> {mark}\nexit 1\n")
            os.chmod(os.path.join(programs, name), 0o755)
        bus = SilentListener(os.path.join(folder, "bus"))
        self.addCleanup(bus.close)
        cases = {
            "no session bus set": None,
            "a session bus that never answers": f"unix:path={folder}/bus",
        }
        server = self.server()
        for what, address in cases.items():
            with self.subTest(what):
                env = dict(server.env, PATH=programs + ":" + os.environ["PATH"])
                env.pop("DBUS_SESSION_BUS_ADDRESS", None)
                if address is not None:
                    env["DBUS_SESSION_BUS_ADDRESS"] = address
                start = time.monotonic()
                game = self.game(server, env)  # fails unless the window is up within 10 s
                self.assertLess(elapsed(start), 5, what)
                game.stop()
                self.assertFalse(os.path.exists(mark), f"{what}: the game started a program")
                self.assertEqual(bus.accepted(), 0, f"{what}: the game connected to the bus")


class SilentDisplay(HostileCase):
    def test_a_display_that_never_answers_ends_the_start_in_ten_seconds(self):
        display = free_display()
        # The socket file itself, where other tests looking for a free display see it.
        path = "/tmp/.X11-unix/X" + display[1:]
        listener = SilentListener(path)
        self.addCleanup(os.unlink, path)
        self.addCleanup(listener.close)
        env = dict(session_environment(self.folder("runtime")), DISPLAY=display)
        status, lines, seconds, cores = run_to_end(env, timeout=30)
        self.assert_failed_cleanly(status, lines, cores, "a silent display")
        self.assertIn(f"the display {display} does not answer", lines[0])
        self.assertTrue(9 < seconds < 13, seconds)
        self.assertGreater(listener.accepted(), 0, "the game never tried the display")

    def test_a_window_manager_that_never_maps_the_window_ends_the_start_saying_so(self):
        """The display answers, but its window manager is stopped: the window is made and
        never mapped. The line names the window manager, not the display."""
        server = self.server(wm=True)
        server.wm.send_signal(signal.SIGSTOP)
        self.addCleanup(server.wm.send_signal, signal.SIGCONT)
        env = dict(session_environment(self.folder("runtime")), DISPLAY=server.display)
        status, lines, seconds, cores = run_to_end(env, timeout=30)
        self.assert_failed_cleanly(status, lines, cores, "a stopped window manager")
        self.assertIn(f"the window manager does not map the window on the display "
                      f"{server.display}", lines[0])
        self.assertTrue(9 < seconds < 13, seconds)


def find_picture(screen, picture):
    """Where the picture is on the screen, exactly, as (x, y); None when it is not."""
    # Looked for by its most varied row: its first row is the black border, which on a black
    # screen (weston's before its desktop is drawn) matched everywhere, and the search took
    # seconds, more than the whole wait under load.
    key = max(range(len(picture)), key=lambda i: len(set(picture[i])))
    wanted = b"".join(p.to_bytes(4, "big") for p in picture[key])
    for y in range(len(screen) - len(picture) + 1):
        row = b"".join(p.to_bytes(4, "big") for p in screen[y + key])
        at = row.find(wanted)
        while at >= 0:
            if at % 4 == 0:
                x = at // 4
                if all(screen[y + i][x:x + len(line)] == line for i, line in enumerate(picture)):
                    return x, y
            at = row.find(wanted, at + 1)
    return None


class Wayland(HostileCase):
    def test_under_wayland_the_window_shows_and_plays(self):
        """weston's desktop nested in an Xvfb, so that the Xvfb's screen shows what weston
        shows. SDL's Wayland driver makes no window surface without acceleration, which the
        game keeps there; the window must show the game, and take its keys."""
        server = self.server()
        runtime = self.folder("wayland")
        os.chmod(runtime, 0o700)
        # A plain desktop: no panel (whose launcher a stray click would start a terminal
        # from), no animations (a closing window fading over the next game's).
        config = os.path.join(runtime, "weston.ini")
        with open(config, "w") as ini:
            ini.write("[shell]\npanel-position=none\nanimation=none\nclose-animation=none\n"
                      "startup-animation=none\nfocus-animation=none\n")
        weston = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--socket=swivlet-test", "--idle-time=0",
             f"--config={config}", f"--width={server.width}", f"--height={server.height}"],
            env=dict(server.env, XDG_RUNTIME_DIR=runtime), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (weston.terminate(), weston.wait(5)))
        wait_for(lambda: os.path.exists(os.path.join(runtime, "swivlet-test")), 10,
                 "weston did not start")
        session = dict(session_environment(runtime), WAYLAND_DISPLAY="swivlet-test")
        cases = {"only WAYLAND_DISPLAY set": session,
                 "SDL_VIDEODRIVER=wayland, with DISPLAY set too":
                     dict(session, DISPLAY=server.display, SDL_VIDEODRIVER="wayland")}
        start, after_f5 = rendering([]), rendering([F5])
        for what, env in cases.items():
            with self.subTest(what):
                # weston's pointer, which it draws on its screen, away from where it puts
                # the window: the picture is looked for exactly.
                server.run(["xdotool", "mousemove", str(server.width - 1),
                            str(server.height - 1)])
                game = Game(server, wait=False, env=dict(env))
                self.addCleanup(game.stop)

                def not_shown():
                    status = game.process.poll()
                    return (f"{what}: the game's window is not on weston's screen 10 s after "
                            "its start; the game " +
                            ("still runs" if status is None else f"ended, status {status}") +
                            f", and said {game.error_text()!r}")
                place = wait_for(lambda: find_picture(server.screenshot(), start), 10,
                                 not_shown)
                # A click on the window makes weston give it the keyboard. weston may still
                # be settling its own focus when the first key comes: a key it loses leaves
                # the start on the screen, and is typed again.
                # The pointer then leaves it, so that weston's cursor hides none of it.
                server.run(["xdotool", "mousemove", str(place[0] + 20), str(place[1] + 20),
                            "click", "1", "mousemove", str(server.width - 1),
                            str(server.height - 1)])
                for _ in range(3):
                    server.key("F5")
                    try:
                        wait_for(lambda: find_picture(server.screenshot(), after_f5), 5, "")
                        break
                    except AssertionError:
                        screen = server.screenshot()
                        if find_picture(screen, after_f5):
                            break  # it came just now
                        self.assertIsNotNone(find_picture(screen, start),
                                             f"{what}: the window shows neither the start "
                                             "nor F5's colours")
                else:
                    self.fail(f"{what}: F5 did not reach the game")
                game.process.send_signal(signal.SIGTERM)
                self.assertEqual(game.wait(5), 0, what)
                self.assertNotIn("swivlet:", game.error_text(), what)


if __name__ == "__main__":
    unittest.main()
