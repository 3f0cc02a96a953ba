// The page's keyboard events to Windows virtual-key codes.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/types.h"

namespace platform::web {

// The virtual-key code of a key-down the page reports, by the physical key
// (KeyboardEvent.code), so that the keyboard layout does not change it: the desktop's code
// for the same key (platform/core/keys.h). A keypad key gives its digit code only while the
// browser reports it typing its own digit (KeyboardEvent.key "2": Num Lock on); with Num
// Lock off it reports a navigation key ("ArrowDown", "Clear" …) and gives the navigation
// code, as on the desktop. 0 for a key the table does not know.
[[nodiscard]] Integer virtual_key(std::string_view code, std::string_view key);

// In the arrow layout (for a keyboard without a keypad), the keypad's code a key-down of
// that layout sends, by physical key (platform/core/keys.h): ArrowUp 104, ArrowDown 98,
// ArrowLeft 100, ArrowRight 102, Enter 101 and ShiftRight 103. 0 for every other key, which
// keeps its code from virtual_key.
[[nodiscard]] Integer arrow_key(std::string_view code);

// The page's names (KeyboardEvent.code) of the keys that close a message box, separated by
// spaces: the keys whose code, as virtual_key gives it to an open box, the box closes on
// (platform/render/message_box.h). The build writes them into the page (tools/page_keys.cpp),
// which keeps the browser's own actions for them (a focused button's click, scrolling) from
// happening while a box is open.
[[nodiscard]] std::string box_closing_keys();

// The modifier state as a Shift argument: 1 Shift, 2 Ctrl, 4 Alt.
[[nodiscard]] Integer shift_state(bool shift, bool ctrl, bool alt);

}  // namespace platform::web
