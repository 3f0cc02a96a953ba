// The browser's key map: physical keys to the game's virtual-key codes.
#include "platform/web/keys.h"
#include "platform/core/keys.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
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
    // The rest of the main row: the desktop's codes, which the game ignores.
    {"Digit0", "0", 48},
    {"Digit5", "5", 53},
    {"Digit9", "9", 57},
    // The keypad with Num Lock on reports its digits.
    {"Numpad2", "2", 98},
    {"Numpad4", "4", 100},
    {"Numpad5", "5", 101},
    {"Numpad6", "6", 102},
    {"Numpad7", "7", 103},
    {"Numpad8", "8", 104},
    // With Num Lock off the same keys report navigation keys: the desktop's navigation codes
    // (Down, Left, Clear, Right, Home, Up), which the game ignores.
    {"Numpad2", "ArrowDown", 40},
    {"Numpad4", "ArrowLeft", 37},
    {"Numpad5", "Clear", 12},
    {"Numpad6", "ArrowRight", 39},
    {"Numpad7", "Home", 36},
    {"Numpad8", "ArrowUp", 38},
    // A keypad key reporting another key's digit is not taken for that digit.
    {"Numpad2", "8", 40},
    // The keypad keys the game has no use for, either way.
    {"Numpad1", "1", 97},
    {"Numpad1", "End", 35},
    {"Numpad3", "3", 99},
    {"Numpad9", "9", 105},
    {"Numpad0", "0", 96},
    {"NumpadDecimal", ".", 110},
    {"NumpadDecimal", "Delete", 46},
    {"NumpadEnter", "Enter", 13},
    // The arrow keys are not the keypad's.
    {"ArrowDown", "ArrowDown", 40},
    {"ArrowUp", "ArrowUp", 38},
    // Escape, F1 and F5, whatever they report.
    {"Escape", "Escape", 27},
    {"F1", "F1", 112},
    {"F5", "F5", 116},
    {"F5", "Unidentified", 116},
    {"F2", "F2", 113},
    {"F12", "F12", 123},
    // Letters by position, whatever the layout types.
    {"KeyA", "a", 65},
    {"KeyQ", "a", 81},  // AZERTY
    {"Enter", "Enter", 13},
    {"Space", " ", 32},
    // Keys the table does not know, and nothing at all.
    {"F13", "F13", 0},
    {"IntlBackslash", "<", 0},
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

// A box closes on Return, Space and Escape (platform::MessageBox): the page hands it the
// codes 13, 32 and 27 for them, and no other key gives one of those codes.
TEST(WebKeys, AMessageBoxGetsReturnSpaceAndEscapeAndNothingElse) {
  EXPECT_EQ(virtual_key("Enter", ""), 13);
  EXPECT_EQ(virtual_key("NumpadEnter", ""), 13);
  EXPECT_EQ(virtual_key("Space", ""), 32);
  EXPECT_EQ(virtual_key("Escape", ""), 27);
  for (const char* other : {"KeyA", "Digit1", "Numpad5", "F1", "F5", "Tab", ""}) {
    const platform::Integer code = virtual_key(other, "");
    EXPECT_TRUE(code != 13 && code != 32 && code != 27) << other << " gives " << code;
  }
}

// The page keeps the browser's own actions from the keys that close an open box, which it
// learns from the program: the main Return, the keypad's Enter, Space and Escape, each named once.
TEST(WebKeys, ThePageLearnsTheKeysThatCloseABoxFromTheOneTable) {
  std::istringstream names(platform::web::box_closing_keys());
  std::multiset<std::string> closing;
  for (std::string name; names >> name;) closing.insert(name);
  EXPECT_EQ(closing, (std::multiset<std::string>{"Enter", "NumpadEnter", "Space", "Escape"}));
}

// The page and the desktop read one table: every key the page names reaches the game with
// the code the desktop gives the same physical key (by its USB usage, SDL's scancode).
TEST(WebKeys, EveryKeyGivesTheDesktopsCode) {
  const platform::PhysicalKey* enter = platform::key_named("Enter");
  ASSERT_NE(enter, nullptr);
  EXPECT_EQ(enter->usage, 40);
  for (int usage = 0; usage < 256; ++usage) {
    const platform::PhysicalKey* key = platform::key_of_usage(usage);
    if (key == nullptr || key->name.empty()) continue;
    EXPECT_EQ(platform::key_named(key->name), key) << key->name;
    EXPECT_EQ(virtual_key(key->name, "Unidentified"), platform::virtual_key(key, false))
        << key->name;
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
