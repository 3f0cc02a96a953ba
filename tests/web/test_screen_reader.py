"""What a screen reader finds in the page, read from Chromium's accessibility tree: a polite
live region says the board (the digits by rows, where the frame is) after each key that
changed it, and nothing new on the ticks alone or on keys that leave the board as it was;
the message boxes are alert dialogs with their text."""

import sys
import time
import unittest

from support.devtools import (CLOCKWISE, COUNTERCLOCKWISE, DOWN, ESCAPE, F1, F5, RIGHT, SKIN2, UP,
                              type_keys)
from support.game import start_board
from support.solver import MOVES, turn
from support.web import WebTestCase

# Every text the live region takes, in order, from before the page's own scripts run.
WATCH = """
window.swivletSaid = [];
document.addEventListener('DOMContentLoaded', () => {
  const region = document.getElementById('board-said');
  if (!region) return;
  new MutationObserver(() => swivletSaid.push(region.textContent))
      .observe(region, {childList: true, characterData: true, subtree: true});
});
"""
FAREWELL_TEXT = ("Thanks for playing Swivlet v.0.7! (c) 2026 The Swivlet developers, "
                 "swivlet@example.org")
PLACES = {1: "top left", 2: "top right", 3: "bottom left", 4: "bottom right"}


def words(board, quadrant):
    rows = "; ".join(" ".join(str(digit) for digit in board[row:row + 3]) for row in (0, 3, 6))
    return f"Board: {rows}. Frame at the {PLACES[quadrant]}."


def tree(page):
    page.send("Accessibility.enable")
    return [node for node in page.send("Accessibility.getFullAXTree")["nodes"]
            if not node.get("ignored")]


def live_texts(page):
    """The text of each polite live region in the accessibility tree."""
    nodes = tree(page)
    by_id = {node["nodeId"]: node for node in nodes}

    def text(node):
        if node.get("role", {}).get("value") == "StaticText":
            return node.get("name", {}).get("value", "")
        return "".join(text(by_id[child]) for child in node.get("childIds", []) if child in by_id)

    return [text(node) for node in nodes
            if any(p["name"] == "live" and p["value"].get("value") == "polite"
                   for p in node.get("properties", []))]


class ScreenReader(WebTestCase):
    def assert_said(self, page, expected, count, what):
        deadline = time.monotonic() + 5
        while page.evaluate("swivletSaid.length") < count and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(page.evaluate("swivletSaid"), expected[:count], what)
        self.assertEqual(live_texts(page), [expected[count - 1]], what)

    def test_the_live_region_says_the_board_after_each_change_a_key_made_and_only_then(self):
        page = self.open_game(before=WATCH)
        board, quadrant = start_board(), 1
        said = [words(board, quadrant)]
        self.assert_said(page, said, 1, "the start board")
        # A second and a half of ticks (the solved check starts after one), a colour and a
        # picture: the board is as it was, and nothing new is said.
        time.sleep(1.5)
        type_keys(page, [F5, SKIN2])
        time.sleep(0.3)
        self.assert_said(page, said, 1, "after ticks, a colour and a picture")
        for key in (CLOCKWISE, DOWN, RIGHT, COUNTERCLOCKWISE, UP, UP):
            if key in MOVES:
                moved = MOVES[key].get(quadrant, quadrant)
                if moved == quadrant:  # the edge: nothing changes, nothing is said
                    type_keys(page, [key])
                    time.sleep(0.3)
                    self.assert_said(page, said, len(said), f"key {key} at the edge")
                    continue
                quadrant = moved
            else:
                board = turn(board, quadrant, key == CLOCKWISE)
            said.append(words(board, quadrant))
            type_keys(page, [key])
            self.assert_said(page, said, len(said), f"after key {key}")
        # A new scramble is a new board.
        type_keys(page, [F1])
        deadline = time.monotonic() + 5
        while page.evaluate("swivletSaid.length") == len(said):
            if time.monotonic() >= deadline:
                self.fail("nothing said after a new scramble")
            time.sleep(0.05)
        self.assertRegex(live_texts(page)[0],
                         r"^Board: \d \d \d; \d \d \d; \d \d \d\. Frame at the top left\.$")

    def test_a_message_box_is_an_alert_dialog_with_its_text(self):
        page = self.open_game()
        type_keys(page, [ESCAPE])
        self.wait_for_box(page, "farewell box")
        dialogs = [(node.get("name", {}).get("value"), node.get("description", {}).get("value"))
                   for node in tree(page) if node.get("role", {}).get("value") == "alertdialog"]
        self.assertEqual(dialogs, [("Swivlet", FAREWELL_TEXT)])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
