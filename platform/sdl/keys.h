// Physical keys to Windows virtual-key codes.
#pragma once

#include <SDL.h>

#include <optional>

#include "platform/core/keys.h"
#include "platform/core/types.h"

// Xlib's own names for its display and event, without the rest of Xlib's header (its macros,
// None and Bool among them) in everything that includes this one.
typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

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

// Num Lock as the X server had it when it sent each key. SDL keeps a Num Lock of its own: it
// reads the server's when the window gets the focus and toggles it at every Num Lock press
// it takes after that. A Num Lock pressed while the game is busy (stopped, swapped out) as
// the focus comes back has already toggled the server's when SDL reads it, and SDL toggles
// it once more at the queued press: the keypad then gives navigation keys with the server's
// Num Lock on, and digits with it off, until the focus goes away and back. The server stamps
// every key event with the modifiers at the key's own time, so this takes Num Lock from there.
class NumLockAtKeys {
 public:
  // The modifier bit the server sets while Num Lock is on; 0 where no key locks it, which
  // leaves SDL's Num Lock as it is.
  explicit NumLockAtKeys(unsigned int mask) : mask_(mask) {}

  void set_mask(unsigned int mask) { mask_ = mask; }
  // Every X event as SDL reports it (SDL_SYSWMEVENT), in the queue's order: SDL queues an X
  // event's report before the events it makes of it.
  void saw(const XEvent& event);
  // The modifiers of SDL's next key-down event with Num Lock from the X key press it came
  // from; SDL's own for a key-down of no key press (SDL makes some when the focus comes).
  [[nodiscard]] Uint16 modifiers(Uint16 sdl_modifiers);
  // SDL's key events have been thrown away.
  void forget() { at_key_.reset(); }

 private:
  unsigned int mask_;
  std::optional<bool> at_key_;  // Num Lock at the last X key press, until its key-down
};

// The modifier bit the server sets while Num Lock is on; 0 if no key locks it.
[[nodiscard]] unsigned int num_lock_mask(Display* display);

}  // namespace platform
