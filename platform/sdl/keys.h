// Physical keys to Windows virtual-key codes.
#pragma once

#include <SDL.h>

#include "platform/core/keys.h"
#include "platform/core/types.h"

namespace platform {

// The virtual-key code of a key by its scancode and the modifier state, so that the keyboard
// layout does not change it: the main-row digits are 48 … 57 on every layout. The keypad
// sends the digit codes 96 … 105 only with Num Lock on and Shift up; with Num Lock off, or
// with Shift held while Num Lock is on, it sends the navigation codes (Ins, End, Down, …),
// as X's keypad rule and Windows have it. No other modifier changes a code. 0 for a key with
// no code.
[[nodiscard]] Integer virtual_key(SDL_Scancode scancode, Uint16 modifiers);
// The whole modifier state, not a Num Lock flag: a bool would pass as Shift alone.
Integer virtual_key(SDL_Scancode scancode, bool num_lock) = delete;

// The modifier state as a Shift argument: 1 Shift, 2 Ctrl, 4 Alt.
[[nodiscard]] Integer shift_state(Uint16 modifiers);

}  // namespace platform
