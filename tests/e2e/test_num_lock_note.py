"""A keypad key with Num Lock off does nothing in the game, as designed, and the desktop says
why: a note beside the game's window, with the page's words, drawn as the headless tool
draws it at the window's scale. It lies on the screen, takes neither the focus nor the keys
(they still reach the game), goes at the next keypad digit or 5 s after the last keypad key
without Num Lock, is taken away when a box opens and does not come while one is open, and
never shows with --keys arrows. The idle game's loop wakes no more for it than at its end."""

import html
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from support.game import (DOWN, ESCAPE, F5, GAME, LEFT, QUIET, RENDER_WINDOW, WINDOW_WIDTH,
                          GameTestCase, rendering, single)
from support.xsession import end_status, read_ppm, wait_for

NOTE_TITLE = "Swivlet: Num Lock is off"
SHOWN_FOR = 5.0  # seconds after the last keypad key with Num Lock off
PAGE = os.path.join(os.path.dirname(__file__), "..", "..", "platform", "web", "shell",
                    "index.html")


def note_rendering(scale):
    """The note as the headless tool draws it at the scale, and its words."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "note.ppm")
        result = subprocess.run([RENDER_WINDOW, path, "--ppm", "--note", "--scale", str(scale)],
                                capture_output=True, text=True, check=True, timeout=60)
        return read_ppm(path), re.search(r"^note: (.*)$", result.stdout, re.MULTILINE).group(1)


def loop_wakeups(trace, pid, start, end):
    """How often the game's event loop (its main thread) slept in SDL's wait on the X
    connection (a poll for input; Xlib's own polls in a round trip ask for output too)
    between the two times (time.time()), in strace's trace of its polls."""
    count = 0
    with open(trace) as lines:
        for line in lines:
            match = re.match(r"^(\d+) +(\d+\.\d+) p?poll\(\[\{fd=\d+, events=POLLIN\|POLLPRI\}",
                             line)
            if match and int(match.group(1)) == pid and start <= float(match.group(2)) <= end:
                count += 1
    return count


class NumLockNote(GameTestCase):
    def note(self, server):
        """The note's window as (id, name, w, h, x, y) while it is viewable, else None."""
        for window in server.windows():
            if window[1] == NOTE_TITLE:
                at = server.viewable_at(window[0])
                return window[:4] + at if at else None
        return None

    def wait_for_note(self, game):
        return wait_for(lambda: self.note(game.server), 5,
                        lambda: f"no note appeared; {game.state()}")

    def assert_no_note(self, game, what):
        self.assertIsNone(self.note(game.server), what)

    def assert_beside_the_window_on_the_screen(self, game, note):
        server, (_, _, w, h, x, y) = game.server, note
        self.assertTrue(0 <= x and 0 <= y and x + w <= server.width and y + h <= server.height,
                        f"the note at {x}, {y}, {w} x {h} is not on the screen")
        gx, gy, gw, gh = game.x, game.y, game.width, game.height
        apart_x = max(gx - (x + w), x - (gx + gw))  # < 0: the two overlap across
        apart_y = max(gy - (y + h), y - (gy + gh))
        self.assertTrue((apart_x < 0 and 0 <= apart_y <= 16) or
                        (apart_y < 0 and 0 <= apart_x <= 16),
                        f"the note at {x}, {y}, {w} x {h} is not beside the window at "
                        f"{gx}, {gy}, {gw} x {gh}")

    def test_the_note_says_why_the_keypad_does_nothing_and_leaves_focus_and_keys_alone(self):
        expected, words = note_rendering(2)
        with open(PAGE) as page:
            hint = re.search(r'<p id="numlock"[^>]*>(.*?)</p>', page.read(), re.DOTALL)
        self.assertEqual(words, " ".join(html.unescape(hint.group(1)).split()),
                         "the note's words are not the page's hint")

        server = self.start_server(width=1920, height=1080, wm=True)
        game = self.start_game(server, scale=2)
        game.wait_for_focus()
        self.assertFalse(server.num_lock(), "a new X server starts with Num Lock off")
        self.assert_no_note(game, "a note before any key")

        # A keypad key with Num Lock off: ignored by the game, the note shows.
        game.type(DOWN)
        note = self.wait_for_note(game)
        self.assert_beside_the_window_on_the_screen(game, note)
        attributes = server.run(["xwininfo", "-id", str(note[0])])
        self.assertRegex(attributes, r"Override Redirect State: yes")
        self.assertIn("_NET_WM_WINDOW_TYPE_TOOLTIP",
                      server.run(["xprop", "-id", str(note[0]), "_NET_WM_WINDOW_TYPE"]))
        wait_for(lambda: server.crop(*note[4:6], *note[2:4]) == expected, 5,
                 "the note does not show the headless drawing at the window's scale")
        self.assertEqual(server.focused(), game.window, "the note took the focus")
        # The keys still reach the game: F5 twice recolours the digits; the keypad key with
        # Num Lock off moved nothing.
        game.type(F5, F5)
        self.assert_window_becomes(game, rendering([F5, F5], 2), "F5 twice with the note up")
        self.assertEqual(server.focused(), game.window, "the note took the focus")

        # A keypad digit (Num Lock on) takes it away, and acts.
        self.turn_num_lock(game, True)
        self.assertIsNotNone(self.note(server), "Num Lock alone took the note away")
        game.type(DOWN)
        wait_for(lambda: self.note(server) is None, 5, "the note stayed after a keypad digit")
        self.assert_window_becomes(game, rendering([F5, F5, DOWN], 2), "a keypad digit")

        # Num Lock off again: the note comes back, and goes by itself 5 s after the last
        # keypad key without Num Lock.
        self.turn_num_lock(game, False)
        game.type(LEFT)
        self.wait_for_note(game)
        time.sleep(1)
        game.type(LEFT)
        pressed = time.monotonic()
        while time.monotonic() - pressed < SHOWN_FOR - 1:
            self.assertIsNotNone(self.note(server),
                                 f"the note went {time.monotonic() - pressed:.1f} s after the "
                                 "last keypad key")
            time.sleep(0.1)
        wait_for(lambda: self.note(server) is None, 4, "the note stayed beyond 5 s")
        print(f"note gone {time.monotonic() - pressed:.2f} s after the key", file=sys.stderr)
        self.assertEqual(server.focused(), game.window)
        self.assertIsNone(game.process.poll())

    def test_the_note_wakes_an_idle_game_only_to_go(self):
        """Counted in the loop's own waits (each poll on the X connection, as strace sees
        it): from 2.5 s after the keypad key (a key keeps the timers punctual for a second
        after it arrives, and strace slows the game down) until 2 s after the note has
        gone, the loop wakes at most twice a second."""
        server = self.start_server()
        folder = tempfile.TemporaryDirectory(prefix="swivlet-e2e-")
        self.addCleanup(folder.cleanup)
        trace = os.path.join(folder.name, "trace")
        # LeakSanitizer cannot work under ptrace: in a sanitizer build the other tests look
        # for leaks.
        asan = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        process = server.start("strace", dict(QUIET, ASAN_OPTIONS=asan),
                               ["-f", "-ttt", "-qq", "-o", trace, "-e", "trace=poll,ppoll",
                                GAME])
        self.addCleanup(lambda: process.poll() is None and (process.kill(), process.wait()))
        window = server.wait_for_window("Swivlet", width=WINDOW_WIDTH, timeout=20)[0]
        wait_for(lambda: server.focused() == window, 10, "the game took no focus")
        server.key("KP_Down")
        pressed = time.time()
        wait_for(lambda: self.note(server), 5, "no note appeared")
        wait_for(lambda: self.note(server) is None, SHOWN_FOR + 5, "the note stayed")
        gone = time.time()
        time.sleep(2)
        with open(trace) as lines:
            game = int(lines.readline().split()[0])  # the first traced is the game's loop
        start, end = pressed + 2.5, time.time()
        wakeups = loop_wakeups(trace, game, start, end)
        print(f"{wakeups} loop wakeups in {end - start:.1f} s, the note gone "
              f"{gone - pressed:.1f} s after the key", file=sys.stderr)
        self.assertLessEqual(wakeups / (end - start), 2,
                             f"{wakeups} loop wakeups in {end - start:.1f} s")

    def test_a_box_takes_the_note_away_and_none_comes_while_it_is_open(self):
        server = self.start_server(wm=True)
        game = self.start_game(server)
        game.wait_for_focus()
        game.type(DOWN)
        self.wait_for_note(game)
        game.type(ESCAPE)
        box = wait_for(lambda: single(game.boxes()), 10, "no farewell box opened")
        wait_for(lambda: self.note(server) is None, 5, "the note stayed over the box")
        game.wait_for_focus(box[0])
        game.type(DOWN, LEFT)
        time.sleep(0.5)  # a note would come at once; no key can bring it while the box is up
        self.assert_no_note(game, "a keypad key with Num Lock off while the box is open")
        server.key("Return")
        self.assertEqual(end_status(game.process), 0)
        self.assertEqual(game.process.stderr.read(), "")

    def test_without_a_window_manager_the_note_takes_no_focus_either(self):
        server = self.start_server()
        game = self.start_game(server)
        game.wait_for_focus()
        game.type(DOWN)
        note = self.wait_for_note(game)
        self.assert_beside_the_window_on_the_screen(game, note)
        game.type(F5)
        self.assert_window_becomes(game, rendering([F5]), "F5 with the note up")
        self.assertEqual(server.focused(), game.window, "the note took the focus")
        # A click on the note goes through it, to the screen's root here, which leaves the
        # focus where it is: the note has no part of the pointer's.
        server.run(["xdotool", "mousemove", str(note[4] + note[2] // 2),
                    str(note[5] + note[3] // 2), "click", "1"], check=True)
        self.assertEqual(server.run(["xdotool", "getmouselocation"]).split()[-1], "window:"
                         + str(int(server.run(["xwininfo", "-root"]).split("Window id: ")[1]
                                   .split()[0], 16)), "the pointer is not over the root")
        self.assertIsNotNone(self.note(server), "a click took the note away")
        self.assertEqual(server.focused(), game.window, "a click on the note took the focus")

    @unittest.skipIf(shutil.which("weston") is None, "weston is not installed")
    def test_under_wayland_the_words_go_to_stderr_once(self):
        """SDL makes no window beside another under Wayland: weston's desktop, nested in an
        Xvfb, and keypad keys with Num Lock off, three and then three more."""
        server = self.start_server()
        runtime = tempfile.TemporaryDirectory(prefix="swivlet-e2e-")
        self.addCleanup(runtime.cleanup)
        os.chmod(runtime.name, 0o700)
        config = os.path.join(runtime.name, "weston.ini")
        with open(config, "w") as ini:
            ini.write("[shell]\npanel-position=none\nanimation=none\nclose-animation=none\n"
                      "startup-animation=none\nfocus-animation=none\n")
        weston = server.start("weston", {"XDG_RUNTIME_DIR": runtime.name},
                              ["--backend=x11-backend.so", "--socket=swivlet-note",
                               "--idle-time=0", f"--config={config}",
                               f"--width={server.width}", f"--height={server.height}"])
        self.addCleanup(lambda: (weston.terminate(), weston.wait(5)))
        wait_for(lambda: os.path.exists(os.path.join(runtime.name, "swivlet-note")), 10,
                 "weston did not start")
        env = {name: value for name, value in os.environ.items()
               if name not in ("DISPLAY", "SDL_VIDEODRIVER")}
        env.update(QUIET, XDG_RUNTIME_DIR=runtime.name, WAYLAND_DISPLAY="swivlet-note")
        errors = tempfile.TemporaryFile("w+")
        self.addCleanup(errors.close)
        game = subprocess.Popen([GAME], env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=errors)
        self.addCleanup(lambda: game.poll() is None and (game.kill(), game.wait()))

        def said():
            errors.seek(0)
            return [line for line in errors.read().splitlines() if line.startswith("swivlet:")]
        # weston gives the keyboard to the new window once it is up: the keys are typed
        # until the game has seen one.
        deadline = time.monotonic() + 20
        while not said() and time.monotonic() < deadline:
            server.key("KP_Down", "KP_Left", "KP_Down")
            time.sleep(0.5)
        server.key("KP_Down", "KP_Left", "KP_Down")
        game.send_signal(signal.SIGTERM)
        self.assertEqual(end_status(game), 0)
        self.assertEqual(said(), ["swivlet: " + note_rendering(1)[1]])

    def test_with_the_arrow_layout_no_note_comes(self):
        server = self.start_server(wm=True)
        game = self.start_game(server, arguments=["--keys", "arrows"])
        game.wait_for_focus()
        game.type(DOWN, LEFT, F5)
        # The note would have been shown before F5 was handled, and F5 is on the screen.
        self.assert_window_becomes(game, rendering([F5]), "keypad keys and F5")
        self.assert_no_note(game, "a note with --keys arrows")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
