// Finding a label font's file through fontconfig.
#pragma once

#include <string>

#include "platform/form.h"

namespace platform {

struct FontFile {
  std::string path;
  bool bold = false;  // whether the face itself is bold (else the renderer emboldens it)
};

// The best match fontconfig gives for the font's name and weight: the face itself when it
// is installed, else fontconfig's stand-in for it. Throws PlatformError when there is no
// usable font at all.
[[nodiscard]] FontFile find_font(const Font& font);

}  // namespace platform
