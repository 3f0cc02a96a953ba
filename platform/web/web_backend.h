// The browser backend: the form on the page's canvas, driven by the page's event loop.
#pragma once

#include <string>

#include "platform/core/form.h"

namespace platform::web {

// Loads the form, shows its window on the page's canvas and runs until the program ends;
// then the page says that the game has ended and offers a new one. Returns the exit status.
// Throws PlatformError when the window cannot be drawn (no usable font).
[[nodiscard]] int run_in_page(Form& form);

// Ends the page with a failure of the platform itself, the reason shown on it.
void show_failure(const std::string& reason);

}  // namespace platform::web
