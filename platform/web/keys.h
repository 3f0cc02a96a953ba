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

// The virtual-key code of a key-down at a message box, by physical key: Return (either
// Enter key), Space and Escape, which close it; 0 for every other key, which it swallows.
[[nodiscard]] Integer box_key(std::string_view code);

// The modifier state as a Shift argument: 1 Shift, 2 Ctrl, 4 Alt.
[[nodiscard]] Integer shift_state(bool shift, bool ctrl, bool alt);

}  // namespace platform::web
