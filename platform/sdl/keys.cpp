// SDL's keys to Windows virtual-key codes, through the one key table (platform/core/keys.h).
#include "platform/sdl/keys.h"

namespace platform {

Integer virtual_key(SDL_Scancode scancode, Uint16 modifiers) {
  // SDL's scancodes are the keys' USB HID usages.
  const bool digits = (modifiers & KMOD_NUM) != 0 && (modifiers & KMOD_SHIFT) == 0;
  return virtual_key(key_of_usage(static_cast<int>(scancode)), digits);
}

Integer arrow_key(SDL_Scancode scancode) {
  return arrow_key(key_of_usage(static_cast<int>(scancode)));
}

Integer shift_state(Uint16 modifiers) {
  return shift_state((modifiers & KMOD_SHIFT) != 0, (modifiers & KMOD_CTRL) != 0,
                     (modifiers & KMOD_ALT) != 0);
}

}  // namespace platform
