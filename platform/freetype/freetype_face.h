// Faces drawn by FreeType: the desktop's text, and the build tool that draws the page's.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/face.h"

namespace platform {

// A font file as a face source found it.
struct FontFile {
  std::string path;
  bool bold = false;  // whether the face itself is bold (else the renderer emboldens it)
  // The file's bytes, read once and shared by every face drawn from them, which then never
  // reads the file again; null: the face reads the file at `path` itself.
  std::shared_ptr<const std::vector<unsigned char>> bytes;
};

// The font file's bytes, read whole now; null when it holds more than `limit` bytes. Throws
// PlatformError when it cannot be read, or is no file (a folder, a pipe).
[[nodiscard]] std::shared_ptr<const std::vector<unsigned char>> read_font_file(
    const std::string& path, std::size_t limit);

// The font file at `pixels` per em, from its bytes when it has them; `bold`: the text is
// meant bold (a regular file is then emboldened). Throws PlatformError when the file cannot
// be opened or sized.
[[nodiscard]] std::unique_ptr<Face> open_freetype_face(const FontFile& file, bool bold, int pixels,
                                                       int scale);

}  // namespace platform
