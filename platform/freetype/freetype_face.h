// Faces drawn by FreeType: the desktop's text, and the build tool that draws the page's.
#pragma once

#include <memory>
#include <string>

#include "platform/render/face.h"

namespace platform {

// A font file as a face source found it.
struct FontFile {
  std::string path;
  bool bold = false;  // whether the face itself is bold (else the renderer emboldens it)
};

// The font file at `pixels` per em; `bold`: the text is meant bold (a regular file is then
// emboldened). Throws PlatformError when the file cannot be opened or sized.
[[nodiscard]] std::unique_ptr<Face> open_freetype_face(const FontFile& file, bool bold, int pixels,
                                                       int scale);

}  // namespace platform
