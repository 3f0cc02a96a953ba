// The keyboard's physical keys and the Windows virtual-key codes the game gets for them: one
// table for every port, so that the same key reaches the game alike on the desktop and in
// the page.
#pragma once

#include <span>
#include <string_view>

#include "platform/core/types.h"

namespace platform {

struct PhysicalKey {
  std::string_view name;  // as the page names it (KeyboardEvent.code)
  int usage;              // its USB HID usage, which is SDL's scancode
  Integer code;           // its virtual-key code
  // A keypad key's code while it types no digit (Num Lock off, or Shift held under Num
  // Lock, as X's keypad rule and Windows have it); 0 for every other key.
  Integer navigation;
};

// Every key the table knows.
[[nodiscard]] std::span<const PhysicalKey> physical_keys();

// The key of that name or usage; null for a key the table does not know.
[[nodiscard]] const PhysicalKey* key_named(std::string_view name);
[[nodiscard]] const PhysicalKey* key_of_usage(int usage);

// The virtual-key code of a key, so that the keyboard layout does not change it: the main
// row's digits are 48 … 57 on every layout. A keypad key gives its digit code only while it
// types digits; no other modifier changes a code. 0 for a key with no code (null).
[[nodiscard]] Integer virtual_key(const PhysicalKey* key, bool keypad_types_digits);

// In the arrow layout (for a keyboard without a keypad), the keypad's code the game gets for
// a key of that layout: the arrows move the frame (Up 104, Down 98, Left 100, Right 102, as
// keypad 8, 2, 4, 6), Return turns it clockwise (101, keypad 5) and the right Shift
// counterclockwise (103, keypad 7), whatever the modifiers and Num Lock (Departure 2,
// docs/departures.md). 0 for every other key, which keeps its code from virtual_key.
[[nodiscard]] Integer arrow_key(const PhysicalKey* key);

// The modifier state as a Shift argument: 1 Shift, 2 Ctrl, 4 Alt.
[[nodiscard]] Integer shift_state(bool shift, bool ctrl, bool alt);

}  // namespace platform
