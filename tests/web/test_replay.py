"""Replays in the page: after a game the page offers its replay as a file and as a link;
the file verifies on the desktop (swivlet --verify); the link plays the game back in the page
by itself and says that it verifies. A game recorded in the real window on the desktop,
opened in the page as a file, verifies and plays back there too. A link or a file that is
damaged, forged or of another version is a sentence on the page, never a game and never a
wrong "verified"."""

import json
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

from support.devtools import ESCAPE, F5, KEYS, RETURN, SKIN3, type_keys
from support.game import start_board
from support.solver import shortest_solution
from support.web import CANVAS_SHOWN, WebTestCase

GAME = os.environ.get("SWIVLET", "build/swivlet")
VERSION = os.environ.get("SWIVLET_VERSION", "")
SAID = "document.getElementById('replay-said')"
ENDED_WHY = "document.getElementById('ended-why').textContent"


def resealed(text):
    body = text[:text.rindex("check ")]
    return body + "check %08x\n" % zlib.crc32(body.encode())


class Replays(WebTestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="swivlet-web-replay-")
        self.addCleanup(folder.cleanup)
        self.folder = folder.name

    def play_solved_game(self, page):
        """Solves the start board with a picture and a colour on the way; returns the score
        the box showed."""
        type_keys(page, [SKIN3, F5])
        time.sleep(1.1)  # past the start of the solved check
        type_keys(page, shortest_solution(start_board()))
        score = self.wait_for_box(page, "score box")
        time.sleep(0.3)
        page.key(*RETURN)
        self.wait_for_box(page, "end box", other_than=score)
        page.key(*RETURN)
        page.wait_for("!document.getElementById('ended').hidden", 10, "the game did not end")
        return int(re.fullmatch(r"You got (-?\d+) points!", score).group(1))

    def offered(self, page):
        """The replay the ended page offers: (its file's text, its link)."""
        page.wait_for("!document.getElementById('replay-offer').hidden", 5, "no replay offered")
        text = page.evaluate("fetch(document.getElementById('replay-file').href)"
                             ".then((response) => response.text())")
        link = page.evaluate("document.getElementById('replay-link').href")
        return text, link

    def verify_on_the_desktop(self, text):
        path = os.path.join(self.folder, "game.replay")
        with open(path, "w") as replay:
            replay.write(text)
        started = time.monotonic()
        result = subprocess.run([GAME, "--verify", path], capture_output=True, text=True,
                                timeout=30)
        print(f"the desktop verified it in {(time.monotonic() - started) * 1000:.0f} ms: "
              f"{result.stdout.strip()}", file=sys.stderr)
        return result

    def watch(self, link, score, timeout):
        """Opens the link in a new tab: it says which score the replay records, plays it back
        by itself to its score box and its end, and says that it verifies. Returns the
        seconds it played."""
        page = self.browser.new_page()
        self.addCleanup(page.close)
        started = time.monotonic()
        page.open(link)
        said = page.wait_for(f"!{SAID}.hidden && {SAID}.textContent", 10, "nothing said")
        self.assertEqual(said, f"Watching a replay: it records score {score}.")
        page.wait_for(CANVAS_SHOWN, 10, "the replay's window did not appear")
        # The player's keys do not reach the game played back.
        type_keys(page, [KEYS_COUNTERCLOCKWISE] * 2)
        box = self.wait_for_box(page, "score box in the playback")
        self.assertEqual(box, f"You got {score} points!")
        page.wait_for("!document.getElementById('ended').hidden", timeout, "the replay did not end")
        seconds = time.monotonic() - started
        self.assertEqual(page.evaluate(ENDED_WHY), f"The replay has ended: score {score}: verified.")
        return seconds

    def test_a_game_in_the_page_verifies_on_the_desktop_and_plays_back_from_its_link(self):
        page = self.open_game()
        score = self.play_solved_game(page)
        text, link = self.offered(page)
        self.assertTrue(text.startswith(f"swivlet replay 1\nversion {VERSION}\n"), text)
        self.assertIn(f"\nscore {score}\n", text)
        self.assertRegex(link, r"^http://127\.0\.0\.1:\d+/(index\.html)?#replay=[A-Za-z0-9_-]+$")
        result = self.verify_on_the_desktop(text)
        self.assertEqual((result.returncode, result.stdout), (0, f"score {score}: verified\n"),
                         result.stderr)
        end = int(re.search(r"^end (\d+) game$", text, re.M).group(1))
        seconds = self.watch(link, score, end / 1000 + 10)
        print(f"watched back in the page in {seconds:.2f} s (recorded {end / 1000:.2f} s)",
              file=sys.stderr)
        self.assertGreater(seconds, end / 1000 - 0.5)

    def test_esc_stops_a_replay_in_the_page(self):
        good = (f"swivlet replay 1\nversion {VERSION}\nlayout keypad\nkey 1200 116 0\n"
                "end 60000 closed\nscore -7000\nstatus 0\ncheck 0\n")
        page = self.open_game()
        self.open_file(page, resealed(good))
        page.wait_for("location.hash.startsWith('#replay=')", 10, "the file was not opened")
        page.wait_for(CANVAS_SHOWN + f" && {SAID}.textContent.startsWith('Watching')", 10,
                      "the replay did not start")
        page.key(*KEYS[ESCAPE])
        page.wait_for("!document.getElementById('ended').hidden", 5, "Esc did not stop it")
        self.assertEqual(page.evaluate(ENDED_WHY), "You stopped the replay before its end.")

    def open_file(self, page, text):
        """Opens a replay file in the page, as its "Watch a replay file" control does."""
        path = os.path.join(self.folder, "opened.replay")
        with open(path, "w", newline="") as replay:
            replay.write(text)
        document = page.send("DOM.getDocument")["root"]["nodeId"]
        node = page.send("DOM.querySelector", nodeId=document, selector="#replay-choose")["nodeId"]
        page.send("DOM.setFileInputFiles", nodeId=node, files=[path])

    def test_a_game_recorded_on_the_desktop_plays_back_in_the_page_and_verifies(self):
        from support.game import Game
        from support.xsession import XServer, end_status, wait_for
        server = XServer(wm=True)
        self.addCleanup(server.stop)
        path = os.path.join(self.folder, "desktop.replay")
        game = Game(server, arguments=["--record", path])
        self.addCleanup(game.stop)
        wait_for(lambda: server.focused() == game.window, 10, "the game took no focus")
        if not server.num_lock():
            server.key("Num_Lock")
        time.sleep(1.1)
        from support.game import KEYSYMS
        server.key(*[KEYSYMS[code] for code in shortest_solution(start_board())])
        box = wait_for(lambda: game.boxes(), 10, "no score box on the desktop")[0]
        time.sleep(0.5)  # the player reads the score: the playback shows it as long
        game.close_score_box_then_end_box(box)
        self.assertEqual(end_status(game.process), 0)
        with open(path) as replay:
            text = replay.read()
        score = int(re.search(r"^score (-?\d+)$", text, re.M).group(1))

        page = self.open_game()
        self.open_file(page, text)
        page.wait_for("location.hash.startsWith('#replay=')", 10, "the file was not opened")
        link = page.evaluate("location.href")
        self.watch(link, score, 20)

    def test_bad_links_and_files_are_said_in_a_sentence(self):
        page = self.open_game()
        good = (f"swivlet replay 1\nversion {VERSION}\nlayout keypad\nkey 1200 101 0\n"
                "end 2000 closed\nscore 4600\nstatus 0\ncheck 0\n")
        good = resealed(good)
        # The page's reader of replay files, as a file the player opens is read.
        link_of = lambda text: page.evaluate("SwivletPage.replayLink(" + json.dumps(text) + ")")
        self.assertTrue(link_of(good).startswith("#replay="))
        # Files the page refuses before any playback: a sentence, the game plays on.
        for what, text, says in [
                ("damaged", good.replace("1200", "1201"), "it is damaged"),
                ("cut short", good[:-12], "it is cut short"),
                ("another version", resealed(good.replace(VERSION, "0.6.0")), "Swivlet 0.6.0"),
                ("out of order", resealed(good.replace("end 2000", "end 1000")),
                 "goes back in time")]:
            with self.subTest(what):
                answer = link_of(text)
                self.assertTrue(answer.startswith("This replay cannot be played back: "), answer)
                self.assertIn(says, answer)
        self.open_file(page, good.replace("1200", "1201"))
        said = page.wait_for(f"!{SAID}.hidden && {SAID}.textContent", 5, "nothing said")
        self.assertEqual(said, "This replay cannot be played back: it is damaged (its check "
                               "does not match its contents).")
        self.assertTrue(page.evaluate(CANVAS_SHOWN))

        base = self.site.url.split("#")[0]
        forged = link_of(resealed(good.replace("score 4600", "score 5000")))
        for what, fragment, says in [
                ("a forged score", forged,
                 "not verified: the replay records score 5000, its game makes 4600."),
                ("a damaged link", forged[:-3] + ("A" if forged[-3] != "A" else "B") + forged[-2:],
                 "This replay cannot be played back: it is cut short or damaged"),
                ("a cut link", forged[:20], "This replay cannot be played back:"),
                ("no replay at all", "#replay=%%%", "This replay cannot be played back:")]:
            with self.subTest(what):
                tab = self.browser.new_page()
                self.addCleanup(tab.close)
                tab.open(base + fragment)
                # A forged replay plays to its end (2 s), which says that it does not verify.
                said = tab.wait_for(f"!document.getElementById('ended').hidden && {ENDED_WHY}",
                                    10, "the page did not end")
                self.assertIn(says, said)
                self.assertNotIn(": verified", said)


KEYS_COUNTERCLOCKWISE = 103
assert KEYS[KEYS_COUNTERCLOCKWISE][0] == "Numpad7"

if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
