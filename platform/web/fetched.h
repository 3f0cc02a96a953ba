// The pictures the page fetches when the game first shows them, not with the program.
#pragma once

#include "platform/core/form.h"

namespace platform::web {

// Fetches every picture the form shows that has not come yet (the program waits meanwhile),
// so that the renderer finds it in place. Throws PlatformError when one cannot be fetched.
void fetch_shown_pictures(const Form& form);

}  // namespace platform::web
