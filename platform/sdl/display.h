// What the desktop tells about its screen, and how its names are shown in a message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/say.h"

using Display = struct _XDisplay;

namespace platform {

// The largest scale the game asks for, whatever the desktop says: far more than any screen
// holds, and small enough that no length of the window at this scale can overflow.
inline constexpr int max_scale = 1024;

// The desktop's own scale: round(Xft.dpi / 96), 1 … max_scale; 1 when the X resource is
// not set, not a number or not positive.
[[nodiscard]] int desktop_scale(Display* display);

// The integer scale for a dots-per-inch value: round(dpi / 96), 1 … max_scale (an infinite
// value counts as huge, not-a-number as unset).
[[nodiscard]] int scale_for_dpi(double dpi);

// The scale for a text value of Xft.dpi, as the X resource holds it.
[[nodiscard]] int scale_for_dpi_text(const char* text);

// The scale that gives the window about the share of a screen `width` pixels wide that it
// has on the 800 x 600 screens it was laid out for: width / 800 rounded to the nearest, 1 …
// max_scale (1 at 1024, 2 at 1366 and 1920, 3 at 2560, 5 at 3840).
[[nodiscard]] int screen_share_scale(int width);

// The text made safe for one line of a message: control characters and bytes outside ASCII
// shown as \xNN, and at most `limit` bytes, the cut marked with "...".
[[nodiscard]] bool wayland_reachable();

// The display's name (DISPLAY) as a message shows it.
[[nodiscard]] std::string display_name();

}  // namespace platform
