// Finding a label font's file through fontconfig.
#pragma once

#include <string>
#include <vector>

#include "platform/core/form.h"

namespace platform {

struct FontFile {
  std::string path;
  bool bold = false;  // whether the face itself is bold (else the renderer emboldens it)
};

// The best match fontconfig gives for the font's name and weight: the face itself when it
// is installed, else fontconfig's stand-in for it. Throws PlatformError when there is no
// usable font at all, or when a lookup started in the background has not ended within a few
// seconds (a configuration that never ends loading). Safe to call from any thread, for any
// number of fonts.
[[nodiscard]] FontFile find_font(const Font& font);

// Starts find_font's lookup of these fonts in the background (one child process for them
// all), for the find_font calls that come later: loading fontconfig's configuration takes as
// long as a third of the game's start-up, and can run while the display opens. Call it
// before the game starts any thread. When no process can be started, find_font looks each
// font up itself.
void start_finding_fonts(const std::vector<Font>& fonts);

}  // namespace platform
