// Physical keys to Windows virtual-key codes.
#pragma once

#include <SDL.h>

#include "platform/types.h"

namespace platform {

// The virtual-key code of a key by its scancode, so that the keyboard layout does not
// change it: the main-row digits are 48 … 57 on every layout. The keypad sends the digit
// codes 96 … 105 only with Num Lock on, and the navigation codes (Ins, End, Down, …) with it
// off. Modifiers never change the code. 0 for a key with no code.
[[nodiscard]] Integer virtual_key(SDL_Scancode scancode, bool num_lock);

// The modifier state as a Shift argument: 1 Shift, 2 Ctrl, 4 Alt.
[[nodiscard]] Integer shift_state(Uint16 modifiers);

}  // namespace platform
