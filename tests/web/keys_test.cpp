// The browser's key map: physical keys to the game's virtual-key codes.
#include "platform/web/keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::web::shift_state;
using platform::web::virtual_key;

struct Case {
  const char* code;  // KeyboardEvent.code
  const char* key;   // KeyboardEvent.key
  int expected;
};

// What the browser reports for a key, on several layouts and with modifiers held, and the
// code the game gets.
const Case cases[] = {
    // The main row's 1 … 4 by position: the key they report differs with the layout and Shift.
    {"Digit1", "1", 49},
    {"Digit1", "!", 49},
    {"Digit1", "&", 49},  // AZERTY without Shift
    {"Digit2", "é", 50},
    {"Digit3", "\"", 51},
    {"Digit4", "'", 52},
    {"Digit4", "$", 52},
    // The rest of the main row is not the game's.
    {"Digit0", "0", 0},
    {"Digit5", "5", 0},
    {"Digit9", "9", 0},
    // The keypad with Num Lock on reports its digits.
    {"Numpad2", "2", 98},
    {"Numpad4", "4", 100},
    {"Numpad5", "5", 101},
    {"Numpad6", "6", 102},
    {"Numpad7", "7", 103},
    {"Numpad8", "8", 104},
    // With Num Lock off the same keys report navigation keys: no code.
    {"Numpad2", "ArrowDown", 0},
    {"Numpad4", "ArrowLeft", 0},
    {"Numpad5", "Clear", 0},
    {"Numpad6", "ArrowRight", 0},
    {"Numpad7", "Home", 0},
    {"Numpad8", "ArrowUp", 0},
    // A keypad key reporting another key's digit is not taken for either.
    {"Numpad2", "8", 0},
    // The keypad keys the game has no use for, either way.
    {"Numpad1", "1", 0},
    {"Numpad3", "3", 0},
    {"Numpad9", "9", 0},
    {"Numpad0", "0", 0},
    {"NumpadEnter", "Enter", 0},
    // The arrow keys and the main row's digits are not the keypad's.
    {"ArrowDown", "ArrowDown", 0},
    {"ArrowUp", "ArrowUp", 0},
    // Escape, F1 and F5, whatever they report.
    {"Escape", "Escape", 27},
    {"F1", "F1", 112},
    {"F5", "F5", 116},
    {"F5", "Unidentified", 116},
    {"F2", "F2", 0},
    {"F12", "F12", 0},
    // Keys by name only, and nothing at all.
    {"KeyA", "a", 0},
    {"Enter", "Enter", 0},
    {"Space", " ", 0},
    {"", "1", 0},
    {"", "", 0},
    {"digit1", "1", 0},
};

TEST(WebKeys, EveryReportedKeyMapsByItsPhysicalKey) {
  for (const Case& known : cases) {
    EXPECT_EQ(virtual_key(known.code, known.key), known.expected)
        << "code " << known.code << ", key \"" << known.key << "\"";
  }
}

// The arrow layout, by physical key: each sends the code of the keypad key it stands for;
// no other key is part of it, the keypad's own keys, the left Shift and the keypad's Enter
// neither.
TEST(WebKeys, TheArrowLayoutSendsTheKeypadsCodes) {
  using platform::web::arrow_key;
  const Case layout[] = {
      {"ArrowUp", "8", 104},    {"ArrowDown", "2", 98}, {"ArrowLeft", "4", 100},
      {"ArrowRight", "6", 102}, {"Enter", "5", 101},    {"ShiftRight", "7", 103},
  };
  for (const Case& known : layout) {
    // The keypad key it stands for, with Num Lock on.
    EXPECT_EQ(arrow_key(known.code), virtual_key(std::string("Numpad") + known.key, known.key))
        << known.code;
    EXPECT_EQ(arrow_key(known.code), known.expected) << known.code;
  }
  for (const char* other :
       {"Numpad8", "Numpad5", "Numpad7", "NumpadEnter", "ShiftLeft", "ControlRight", "Space",
        "KeyW", "Digit8", "PageUp", "Home", "Escape", "F5", "Digit1", "arrowup", ""}) {
    EXPECT_EQ(arrow_key(other), 0) << other;
  }
}

TEST(WebKeys, AMessageBoxGetsReturnSpaceAndEscapeAndNothingElse) {
  using platform::web::box_key;
  EXPECT_EQ(box_key("Enter"), 13);
  EXPECT_EQ(box_key("NumpadEnter"), 13);
  EXPECT_EQ(box_key("Space"), 32);
  EXPECT_EQ(box_key("Escape"), 27);
  for (const char* other : {"KeyA", "Digit1", "Numpad5", "F1", "F5", "Tab", ""}) {
    EXPECT_EQ(box_key(other), 0) << other;
  }
}

TEST(WebKeys, ModifiersBecomeTheShiftArgument) {
  EXPECT_EQ(shift_state(false, false, false), 0);
  EXPECT_EQ(shift_state(true, false, false), 1);
  EXPECT_EQ(shift_state(false, true, false), 2);
  EXPECT_EQ(shift_state(false, false, true), 4);
  EXPECT_EQ(shift_state(true, true, true), 7);
}

}  // namespace
