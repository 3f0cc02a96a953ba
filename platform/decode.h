// Decoding the program's own pictures: GIF (the backgrounds) and ICO (the window icon).
#pragma once

#include <cstdint>
#include <span>

#include "platform/sdl_handles.h"

namespace platform {

// An ARGB8888 surface of the picture: GIF through giflib (its first image, transparency
// honoured), ICO through SDL's own BMP reader (its first image, with its mask). Throws
// PlatformError for a damaged file or another format. giflib and SDL2 alone are light to
// load; the general image library would bring PNG, JPEG, TIFF and WebP along with it.
[[nodiscard]] SurfacePtr decode_picture(std::span<const std::uint8_t> file);

}  // namespace platform
