// What the desktop tells about its screen.
#pragma once

namespace platform {

// The desktop's own scale: round(Xft.dpi / 96), at least 1; 1 when the X resource is not
// set or there is no X display.
[[nodiscard]] int desktop_scale();

// The integer scale for a dots-per-inch value: round(dpi / 96), at least 1.
[[nodiscard]] int scale_for_dpi(double dpi);

}  // namespace platform
