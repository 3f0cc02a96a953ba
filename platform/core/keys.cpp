// The keyboard's physical keys and their virtual-key codes.
#include "platform/core/keys.h"

#include <array>

namespace platform {

namespace {

// clang-format off
constexpr std::array<PhysicalKey, 98> keys{{
    {"KeyA", 4, 65, 0},
    {"KeyB", 5, 66, 0},
    {"KeyC", 6, 67, 0},
    {"KeyD", 7, 68, 0},
    {"KeyE", 8, 69, 0},
    {"KeyF", 9, 70, 0},
    {"KeyG", 10, 71, 0},
    {"KeyH", 11, 72, 0},
    {"KeyI", 12, 73, 0},
    {"KeyJ", 13, 74, 0},
    {"KeyK", 14, 75, 0},
    {"KeyL", 15, 76, 0},
    {"KeyM", 16, 77, 0},
    {"KeyN", 17, 78, 0},
    {"KeyO", 18, 79, 0},
    {"KeyP", 19, 80, 0},
    {"KeyQ", 20, 81, 0},
    {"KeyR", 21, 82, 0},
    {"KeyS", 22, 83, 0},
    {"KeyT", 23, 84, 0},
    {"KeyU", 24, 85, 0},
    {"KeyV", 25, 86, 0},
    {"KeyW", 26, 87, 0},
    {"KeyX", 27, 88, 0},
    {"KeyY", 28, 89, 0},
    {"KeyZ", 29, 90, 0},
    {"Digit1", 30, 49, 0},
    {"Digit2", 31, 50, 0},
    {"Digit3", 32, 51, 0},
    {"Digit4", 33, 52, 0},
    {"Digit5", 34, 53, 0},
    {"Digit6", 35, 54, 0},
    {"Digit7", 36, 55, 0},
    {"Digit8", 37, 56, 0},
    {"Digit9", 38, 57, 0},
    {"Digit0", 39, 48, 0},
    {"Enter", 40, 13, 0},
    {"Escape", 41, 27, 0},
    {"Backspace", 42, 8, 0},
    {"Tab", 43, 9, 0},
    {"Space", 44, 32, 0},
    {"Minus", 45, 189, 0},
    {"Equal", 46, 187, 0},
    {"Semicolon", 51, 186, 0},
    {"Comma", 54, 188, 0},
    {"CapsLock", 57, 20, 0},
    {"F1", 58, 112, 0},
    {"F2", 59, 113, 0},
    {"F3", 60, 114, 0},
    {"F4", 61, 115, 0},
    {"F5", 62, 116, 0},
    {"F6", 63, 117, 0},
    {"F7", 64, 118, 0},
    {"F8", 65, 119, 0},
    {"F9", 66, 120, 0},
    {"F10", 67, 121, 0},
    {"F11", 68, 122, 0},
    {"F12", 69, 123, 0},
    {"PrintScreen", 70, 44, 0},
    {"ScrollLock", 71, 145, 0},
    {"Pause", 72, 19, 0},
    {"Insert", 73, 45, 0},
    {"Home", 74, 36, 0},
    {"PageUp", 75, 33, 0},
    {"Delete", 76, 46, 0},
    {"End", 77, 35, 0},
    {"PageDown", 78, 34, 0},
    {"ArrowRight", 79, 39, 0},
    {"ArrowLeft", 80, 37, 0},
    {"ArrowDown", 81, 40, 0},
    {"ArrowUp", 82, 38, 0},
    {"NumLock", 83, 144, 0},
    {"NumpadDivide", 84, 111, 0},
    {"NumpadMultiply", 85, 106, 0},
    {"NumpadSubtract", 86, 109, 0},
    {"NumpadAdd", 87, 107, 0},
    {"NumpadEnter", 88, 13, 0},
    {"Numpad1", 89, 97, 35},  // End
    {"Numpad2", 90, 98, 40},  // Down
    {"Numpad3", 91, 99, 34},  // Page Down
    {"Numpad4", 92, 100, 37},  // Left
    {"Numpad5", 93, 101, 12},  // Clear
    {"Numpad6", 94, 102, 39},  // Right
    {"Numpad7", 95, 103, 36},  // Home
    {"Numpad8", 96, 104, 38},  // Up
    {"Numpad9", 97, 105, 33},  // Page Up
    {"Numpad0", 98, 96, 45},  // Insert
    {"NumpadDecimal", 99, 110, 46},  // Delete
    {"ContextMenu", 101, 93, 0},
    {"", 158, 13, 0},  // the second Return key some keyboards have: no name in the page
    {"ControlLeft", 224, 17, 0},
    {"ShiftLeft", 225, 16, 0},
    {"AltLeft", 226, 18, 0},
    {"MetaLeft", 227, 91, 0},
    {"ControlRight", 228, 17, 0},
    {"ShiftRight", 229, 16, 0},
    {"AltRight", 230, 18, 0},
    {"MetaRight", 231, 92, 0},
}};
// clang-format on

struct ArrowKey {
  std::string_view name;  // the key's name in the table above
  Integer code;           // the keypad's code it stands in for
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

// The span views the constant table itself, which lasts as long as the program, so the span and
// the key pointers returned by the lookups below never dangle. Entries run in ascending usage
// order, with gaps, and include the one whose name is empty.
std::span<const PhysicalKey> physical_keys() {
  return keys;
}

const PhysicalKey* key_named(std::string_view name) {
  // The table holds an entry with an empty name (usage 158). Without this test an empty name would
  // match it and come back as a Return key, code 13, instead of as unknown.
  if (name.empty()) return nullptr;
  for (const PhysicalKey& key : keys) {
    // Names must match in full and in case: "Enter" does not find "NumpadEnter".
    if (key.name == name) return &key;
  }
  return nullptr;
}

// No usage occurs twice in the table, so the first match is the only one. This is the lookup that
// reaches the nameless Return key: 158 gives its entry, while a number in a gap, such as 47, gives
// null.
const PhysicalKey* key_of_usage(int usage) {
  for (const PhysicalKey& key : keys) {
    if (key.usage == usage) return &key;
  }
  return nullptr;
}

Integer virtual_key(const PhysicalKey* key, bool keypad_types_digits) {
  // Accepting null lets a caller pass a lookup's result straight in.
  if (key == nullptr) return 0;
  // The && binds tighter than the ?:, so both conditions together choose the navigation code.
  // Numpad8 gives 104 while the keypad types digits and otherwise 38, the same as ArrowUp;
  // NumpadAdd has navigation 0 and gives 107 either way.
  return key->navigation != 0 && !keypad_types_digits ? key->navigation : key->code;
}

Integer arrow_key(const PhysicalKey* key) {
  if (key == nullptr || key->name.empty()) return 0;
  for (const ArrowKey& arrow : arrows) {
    // Names are compared because codes would not tell the keys apart: Enter and NumpadEnter share
    // 13, and both Shift keys share 16, yet only Enter and ShiftRight belong to this layout.
    if (arrow.name == key->name) return arrow.code;
  }
  // Zero can mean "not in this layout" because no entry of either table has the code 0.
  return 0;
}

Integer shift_state(bool shift, bool ctrl, bool alt) {
  // Each modifier has its own bit, so combinations stay distinct: Shift with Alt gives 1 | 4 = 5,
  // and the result lies between 0 and 7.
  return static_cast<Integer>((shift ? 1 : 0) | (ctrl ? 2 : 0) | (alt ? 4 : 0));
}

}  // namespace platform
