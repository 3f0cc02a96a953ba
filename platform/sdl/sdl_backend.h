// The real backend: the form in a borderless window on the screen, driven by SDL's event loop.
#pragma once

#include "platform/form.h"

namespace platform {

// Loads the form, shows its window centred on the screen and runs the event loop until
// the program ends; returns the exit status. Throws PlatformError when there is no display
// or no usable font.
[[nodiscard]] int run_in_window(Form& form);

}  // namespace platform
