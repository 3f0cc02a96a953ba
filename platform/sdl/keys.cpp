// Physical keys to Windows virtual-key codes.
#include "platform/sdl/keys.h"

#include <array>

namespace platform {

namespace {

struct KeypadKey {
  SDL_Scancode scancode;
  Integer with_num_lock;
  Integer without_num_lock;
};

// Keypad 1 … 9, 0 and the decimal point: digits with Num Lock on, navigation without (and with
// Num Lock on while Shift is held).
constexpr std::array<KeypadKey, 11> keypad{{
    {SDL_SCANCODE_KP_1, 97, 35},        // End
    {SDL_SCANCODE_KP_2, 98, 40},        // Down
    {SDL_SCANCODE_KP_3, 99, 34},        // Page Down
    {SDL_SCANCODE_KP_4, 100, 37},       // Left
    {SDL_SCANCODE_KP_5, 101, 12},       // Clear
    {SDL_SCANCODE_KP_6, 102, 39},       // Right
    {SDL_SCANCODE_KP_7, 103, 36},       // Home
    {SDL_SCANCODE_KP_8, 104, 38},       // Up
    {SDL_SCANCODE_KP_9, 105, 33},       // Page Up
    {SDL_SCANCODE_KP_0, 96, 45},        // Insert
    {SDL_SCANCODE_KP_PERIOD, 110, 46},  // Delete
}};

struct PlainKey {
  SDL_Scancode scancode;
  Integer code;
};

constexpr std::array<PlainKey, 38> plain{{
    {SDL_SCANCODE_ESCAPE, 27},
    {SDL_SCANCODE_RETURN, 13},
    {SDL_SCANCODE_KP_ENTER, 13},
    {SDL_SCANCODE_BACKSPACE, 8},
    {SDL_SCANCODE_TAB, 9},
    {SDL_SCANCODE_SPACE, 32},
    {SDL_SCANCODE_PAGEUP, 33},
    {SDL_SCANCODE_PAGEDOWN, 34},
    {SDL_SCANCODE_END, 35},
    {SDL_SCANCODE_HOME, 36},
    {SDL_SCANCODE_LEFT, 37},
    {SDL_SCANCODE_UP, 38},
    {SDL_SCANCODE_RIGHT, 39},
    {SDL_SCANCODE_DOWN, 40},
    {SDL_SCANCODE_INSERT, 45},
    {SDL_SCANCODE_DELETE, 46},
    {SDL_SCANCODE_LSHIFT, 16},
    {SDL_SCANCODE_RSHIFT, 16},
    {SDL_SCANCODE_LCTRL, 17},
    {SDL_SCANCODE_RCTRL, 17},
    {SDL_SCANCODE_LALT, 18},
    {SDL_SCANCODE_RALT, 18},
    {SDL_SCANCODE_PAUSE, 19},
    {SDL_SCANCODE_CAPSLOCK, 20},
    {SDL_SCANCODE_NUMLOCKCLEAR, 144},
    {SDL_SCANCODE_SCROLLLOCK, 145},
    {SDL_SCANCODE_PRINTSCREEN, 44},
    {SDL_SCANCODE_LGUI, 91},
    {SDL_SCANCODE_RGUI, 92},
    {SDL_SCANCODE_APPLICATION, 93},
    {SDL_SCANCODE_KP_MULTIPLY, 106},
    {SDL_SCANCODE_KP_PLUS, 107},
    {SDL_SCANCODE_KP_MINUS, 109},
    {SDL_SCANCODE_KP_DIVIDE, 111},
    {SDL_SCANCODE_SEMICOLON, 186},
    {SDL_SCANCODE_EQUALS, 187},
    {SDL_SCANCODE_COMMA, 188},
    {SDL_SCANCODE_MINUS, 189},
}};

// The arrow layout: the keys that stand in for the keypad's six (Departure 2,
// docs/departures.md).
constexpr std::array<PlainKey, 6> arrows{{
    {SDL_SCANCODE_UP, 104},      // keypad 8: the frame up
    {SDL_SCANCODE_DOWN, 98},     // keypad 2: down
    {SDL_SCANCODE_LEFT, 100},    // keypad 4: left
    {SDL_SCANCODE_RIGHT, 102},   // keypad 6: right
    {SDL_SCANCODE_RETURN, 101},  // keypad 5: clockwise
    {SDL_SCANCODE_RSHIFT, 103},  // keypad 7: counterclockwise
}};

}  // namespace

Integer arrow_key(SDL_Scancode scancode) {
  for (const PlainKey& key : arrows) {
    if (key.scancode == scancode) return key.code;
  }
  return 0;
}

Integer virtual_key(SDL_Scancode scancode, Uint16 modifiers) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return static_cast<Integer>('A' + (scancode - SDL_SCANCODE_A));
  }
  // The main row runs 1 … 9, then 0.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    return static_cast<Integer>('1' + (scancode - SDL_SCANCODE_1));
  }
  if (scancode == SDL_SCANCODE_0) return '0';
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
    return static_cast<Integer>(112 + (scancode - SDL_SCANCODE_F1));
  }
  for (const KeypadKey& key : keypad) {
    if (key.scancode != scancode) continue;
    const bool digits = (modifiers & KMOD_NUM) != 0 && (modifiers & KMOD_SHIFT) == 0;
    return digits ? key.with_num_lock : key.without_num_lock;
  }
  for (const PlainKey& key : plain) {
    if (key.scancode == scancode) return key.code;
  }
  return 0;
}

Integer shift_state(Uint16 modifiers) {
  Integer shift = 0;
  if ((modifiers & KMOD_SHIFT) != 0) shift |= 1;
  if ((modifiers & KMOD_CTRL) != 0) shift |= 2;
  if ((modifiers & KMOD_ALT) != 0) shift |= 4;
  return shift;
}

}  // namespace platform
