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

// The two layouts of the game's keys: the numeric keypad (with Num Lock on), and, for a
// keyboard without a keypad, the arrow keys with Return and the right Shift.
enum class KeyLayout { keypad, arrows };

// In the arrow layout, the keypad's code the game gets for a key of that layout: the arrows
// move the frame (Up 104, Down 98, Left 100, Right 102, as keypad 8, 2, 4, 6), Return turns
// it clockwise (101, keypad 5) and the right Shift counterclockwise (103, keypad 7), whatever
// the modifiers and Num Lock. 0 for every other key, which keeps its code from virtual_key.
[[nodiscard]] Integer arrow_key(SDL_Scancode scancode);

// The modifier state as a Shift argument: 1 Shift, 2 Ctrl, 4 Alt.
[[nodiscard]] Integer shift_state(Uint16 modifiers);

}  // namespace platform
