// The browser's port: the form on the page's canvas, driven by the page's event loop.
#pragma once

#include <memory>
#include <string>

#include "platform/core/form.h"

namespace platform::web {

// Loads the form and shows its window on the page's canvas; from then on the page's timers
// and key events run the loop (swivlet_step), until the program ends and the page says that
// the game has ended and offers a new one. Throws PlatformError when the window cannot be
// drawn (no usable font).
void run_in_page(std::unique_ptr<Form> form);

// Ends the page with a failure of the platform itself, the reason shown on it.
void show_failure(const std::string& reason);

}  // namespace platform::web
