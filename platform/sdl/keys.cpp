// SDL's keys to Windows virtual-key codes, through the one key table (platform/core/keys.h).
#include "platform/sdl/keys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <utility>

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

void NumLockAtKeys::saw(const XEvent& event) {
  // Any other event in between, the focus coming back above all, leaves SDL's own: SDL makes
  // the key-downs of keys held from before the focus of no key press.
  at_key_.reset();
  if (event.type == KeyPress && mask_ != 0) at_key_ = (event.xkey.state & mask_) != 0;
}

Uint16 NumLockAtKeys::modifiers(Uint16 sdl_modifiers) {
  const std::optional<bool> on = std::exchange(at_key_, std::nullopt);
  if (!on) return sdl_modifiers;
  return static_cast<Uint16>(*on ? sdl_modifiers | KMOD_NUM : sdl_modifiers & ~KMOD_NUM);
}

unsigned int num_lock_mask(Display* display) {
  return XkbKeysymToModifiers(display, XK_Num_Lock);
}

}  // namespace platform
