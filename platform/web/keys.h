// The page's keyboard events to Windows virtual-key codes.
#pragma once

#include <string_view>

#include "platform/types.h"

namespace platform::web {

// The virtual-key code of a key-down the page reports, by the physical key
// (KeyboardEvent.code), so that the keyboard layout does not change it: Digit1 … Digit4 are
// 49 … 52 on every layout and with any modifier. The keypad's 2, 4, 5, 6, 7 and 8 are
// 98 … 104 only while the browser reports their digits (KeyboardEvent.key "2" … "8": Num
// Lock on); with Num Lock off it reports navigation keys ("ArrowDown", "Clear" …), which the
// game ignores. Escape, F1 and F5 are 27, 112 and 116. Every other key is 0: no code.
[[nodiscard]] Integer virtual_key(std::string_view code, std::string_view key);

// In the arrow layout (for a keyboard without a keypad), the keypad's code a key-down of
// that layout sends, by physical key: the arrows move the frame (ArrowUp 104, ArrowDown 98,
// ArrowLeft 100, ArrowRight 102, as keypad 8, 2, 4, 6), Enter turns it clockwise (101,
// keypad 5) and ShiftRight counterclockwise (103, keypad 7). 0 for every other key, which
// keeps its code from virtual_key.
[[nodiscard]] Integer arrow_key(std::string_view code);

// The virtual-key code of a key-down at a message box, by physical key: Return (either
// Enter key), Space and Escape, which close it; 0 for every other key, which it swallows.
[[nodiscard]] Integer box_key(std::string_view code);

// The modifier state as a Shift argument: 1 Shift, 2 Ctrl, 4 Alt.
[[nodiscard]] Integer shift_state(bool shift, bool ctrl, bool alt);

}  // namespace platform::web
