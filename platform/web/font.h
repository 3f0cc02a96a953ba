// The page's faces: the glyphs drawn at build time, in the files the page fetches.
#pragma once

#include <memory>

#include "platform/core/form.h"
#include "platform/render/face.h"

namespace platform {

// DejaVu Sans Bold for every bold font, DejaVu Sans for every other, at the sizes the page
// has glyphs for. The glyphs come in the page's own files, fetched as it starts: there is
// nothing to look up, and a face is opened from the file of its size, waited for when it is
// still on its way.
class BakedFaces final : public FaceSource {
 public:
  [[nodiscard]] std::unique_ptr<Face> open(const Font& font, int pixels, int scale) override;
};

}  // namespace platform
