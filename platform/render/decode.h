// Decoding the program's own pictures: GIF (the backgrounds) and ICO (the window icon).
#pragma once

#include <cstdint>
#include <span>

#include "platform/render/image.h"

namespace platform {

// The picture's pixels, 0xAARRGGBB: GIF through giflib (its first image, transparency
// honoured: transparent pixels are 0), ICO by our own reader (its first image, an
// uncompressed BMP of 1, 4, 8, 24 or 32 bits a pixel, with its mask). Throws PlatformError
// for a damaged file or another format. giflib alone is light to load; a general image
// library would bring PNG, JPEG, TIFF and WebP along with it.
[[nodiscard]] Bitmap decode_picture(std::span<const std::uint8_t> file);

}  // namespace platform
