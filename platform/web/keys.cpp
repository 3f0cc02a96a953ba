// The page's keyboard events to Windows virtual-key codes.
#include "platform/web/keys.h"

#include <array>

namespace platform::web {

namespace {

struct PageKey {
  std::string_view code;  // KeyboardEvent.code
  std::string_view key;   // the KeyboardEvent.key it must report; empty: any
  Integer virtual_key;
};

constexpr std::array<PageKey, 13> keys{{
    {"Digit1", "", 49},
    {"Digit2", "", 50},
    {"Digit3", "", 51},
    {"Digit4", "", 52},
    {"Numpad2", "2", 98},
    {"Numpad4", "4", 100},
    {"Numpad5", "5", 101},
    {"Numpad6", "6", 102},
    {"Numpad7", "7", 103},
    {"Numpad8", "8", 104},
    {"Escape", "", 27},
    {"F1", "", 112},
    {"F5", "", 116},
}};

struct ArrowKey {
  std::string_view code;  // KeyboardEvent.code
  Integer virtual_key;
};

// The arrow layout: the keys that stand in for the keypad's six (Departure 2,
// docs/departures.md).
constexpr std::array<ArrowKey, 6> arrows{{
    {"ArrowUp", 104},     // keypad 8: the frame up
    {"ArrowDown", 98},    // keypad 2: down
    {"ArrowLeft", 100},   // keypad 4: left
    {"ArrowRight", 102},  // keypad 6: right
    {"Enter", 101},       // keypad 5: clockwise
    {"ShiftRight", 103},  // keypad 7: counterclockwise
}};

}  // namespace

Integer arrow_key(std::string_view code) {
  for (const ArrowKey& known : arrows) {
    if (known.code == code) return known.virtual_key;
  }
  return 0;
}

Integer virtual_key(std::string_view code, std::string_view key) {
  for (const PageKey& known : keys) {
    if (known.code == code) return known.key.empty() || known.key == key ? known.virtual_key : 0;
  }
  return 0;
}

Integer box_key(std::string_view code) {
  if (code == "Enter" || code == "NumpadEnter") return 13;
  if (code == "Space") return 32;
  if (code == "Escape") return 27;
  return 0;
}

Integer shift_state(bool shift, bool ctrl, bool alt) {
  return static_cast<Integer>((shift ? 1 : 0) | (ctrl ? 2 : 0) | (alt ? 4 : 0));
}

}  // namespace platform::web
