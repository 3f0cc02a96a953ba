// A font face at one pixel size, as the renderer lays text out with it: its line metrics, its
// glyphs by index with their hinted metrics and coverage, and its kerning.
//
// On the desktop FreeType draws the glyphs (platform/freetype/); in the browser they are the
// glyphs FreeType drew at build time, so the page shows the very pixels the desktop does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/form.h"

namespace platform {

// One glyph, hinted and rendered in 256 greys.
struct Glyph {
  // The box the layout reserves, in pixels from the pen position and the baseline.
  int box_left = 0, box_top = 0, box_width = 0, box_rows = 0;
  long advance = 0;  // 26.6
  long lsb_delta = 0, rsb_delta = 0;
  // The rendered coverage, 0 … 255, one byte a pixel.
  int left = 0, top = 0, width = 0, rows = 0;
  std::vector<std::uint8_t> coverage;
};

class Face {
 public:
  Face() = default;
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  virtual ~Face() = default;

  // The face's glyph for a code point; 0 (the missing glyph) when it has none.
  [[nodiscard]] virtual unsigned index(char32_t point) = 0;
  [[nodiscard]] virtual const Glyph& glyph(unsigned index) = 0;
  [[nodiscard]] virtual bool has_kerning() const = 0;
  // The kerning between two glyphs, 26.6, unhinted.
  [[nodiscard]] virtual long kerning(unsigned left, unsigned right) = 0;

  std::string name;  // the face's file, for messages
  int ascent = 0;    // pixels above the baseline
  int height = 0;    // pixels of a line
};

// Where a renderer's faces come from: the backend hands its own to every renderer it makes,
// since it alone knows where its platform keeps fonts (the desktop's font files, the glyphs
// the page fetches). The renderer itself draws the same pixels with any of them.
class FaceSource {
 public:
  virtual ~FaceSource() = default;

  // The face standing in for `font`, at `pixels` per em (the renderer's scale is for
  // messages). Throws PlatformError when there is no usable face at that size.
  [[nodiscard]] virtual std::unique_ptr<Face> open(const Font& font, int pixels, int scale) = 0;
};

}  // namespace platform
