// Decoding the program's own pictures: GIF through giflib, ICO by hand.
#include "platform/render/decode.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "platform/core/platform_error.h"

namespace platform {

namespace {

// Turns a GIF or ICO held in memory into a Bitmap. decode_picture tells the formats apart by their
// leading bytes and hands the whole span on: decode_gif lets giflib pull the bytes through
// read_gif, while decode_ico reads the header fields itself with little. Both work out the colours
// and the picture's extent first, then fill the bitmap, leaving 0 where a transparent index or the
// mask says so. Rejections go through damaged, which throws PlatformError, so the code after a
// check can rely on it.
[[noreturn]] void damaged(const std::string& what) {
  throw PlatformError("cannot decode a picture: " + what);
}

// giflib reads through a callback; this is the file being read.
struct GifSource {
  std::span<const std::uint8_t> file;
  std::size_t at = 0;
};

// Gives giflib at most `wanted` bytes and moves `at` past them. With 10 bytes left and 16 wanted
// it copies 10; a short count is how giflib learns that the file has ended. `at` never passes the
// file's size, so the subtraction cannot wrap.
int read_gif(GifFileType* gif, GifByteType* into, int wanted) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  const std::size_t count =
      std::min(static_cast<std::size_t>(std::max(wanted, 0)), source->file.size() - source->at);
  std::memcpy(into, source->file.data() + source->at, count);
  source->at += count;
  return static_cast<int>(count);
}

Bitmap decode_gif(std::span<const std::uint8_t> file) {
  // Declared before `gif` so that it is destroyed after it: giflib keeps a pointer to it as
  // UserData.
  GifSource source{file};
  int error = 0;
  struct Closer {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
  };
  std::unique_ptr<GifFileType, Closer> gif{DGifOpen(&source, read_gif, &error)};
  if (!gif) damaged(std::string("GIF: ") + GifErrorString(error));
  // DGifSlurp reads every image, undoing any interlace.
  if (DGifSlurp(gif.get()) != GIF_OK || gif->ImageCount < 1) {
    damaged(std::string("GIF: ") + GifErrorString(gif->Error));
  }
  const SavedImage& image = gif->SavedImages[0];
  // The image's own colour map wins over the one shared by the whole file.
  const ColorMapObject* colours =
      image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
  if (colours == nullptr) damaged("GIF without colours");
  GraphicsControlBlock control{};
  // Set beforehand because the call below leaves the block alone when the image has no graphics
  // control extension; a plain zero would make colour 0 transparent.
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  DGifSavedExtensionToGCB(gif.get(), 0, &control);

  // Each index's colour, looked up once: the transparent index, and any past the colour map,
  // stay transparent.
  std::array<Pixel, 256> palette{};
  for (int index = 0; index < std::min(colours->ColorCount, 256); ++index) {
    const GifColorType& c = colours->Colors[index];
    palette[static_cast<std::size_t>(index)] = rgb(c.Red, c.Green, c.Blue);
  }
  if (control.TransparentColor >= 0 && control.TransparentColor < 256) {
    palette[static_cast<std::size_t>(control.TransparentColor)] = 0;
  }

  Bitmap picture(gif->SWidth, gif->SHeight, 0);  // outside the image: transparent
  const GifImageDesc& at = image.ImageDesc;
  // The image is cut to the screen. With Left 10, Width 30 and a screen 32 wide, `right` is 32 and
  // each row copies 22 pixels.
  const int left = std::max(at.Left, 0);
  const int right = std::min(at.Left + at.Width, gif->SWidth);
  const int bottom = std::min(at.Top + at.Height, gif->SHeight);
  for (int y = std::max(at.Top, 0); left < right && y < bottom; ++y) {
    // Rows in RasterBits are at.Width apart even when the copied part is narrower.
    const GifByteType* from =
        image.RasterBits + static_cast<std::size_t>(y - at.Top) * at.Width + (left - at.Left);
    Pixel* to = &picture.at(left, y);
    for (int x = left; x < right; ++x) *to++ = palette[*from++];
  }
  return picture;
}

// Reads `size` bytes (at most 4), lowest first, by starting at the last: 28 00 in hex gives 0x28,
// or 40. It checks no bounds, so callers test the length beforehand.
std::uint32_t little(std::span<const std::uint8_t> bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

// An icon file holds a BMP without its file header, twice as high as the picture: the
// colours, rows from the bottom up, then a one-bit mask (1: transparent) in the same order.
Bitmap decode_ico(std::span<const std::uint8_t> file) {
  // The 6-byte header and the first 16-byte directory entry must be there; later entries are not
  // looked at.
  if (file.size() < 6 + 16 || little(file, 4, 2) < 1) damaged("ICO without images");
  const std::uint32_t size = little(file, 6 + 8, 4);
  const std::uint32_t offset = little(file, 6 + 12, 4);
  // `offset` is tested first so that the subtraction cannot wrap. At least 40 bytes puts every
  // header field read below in range.
  if (offset > file.size() || size > file.size() - offset || size < 40) damaged("damaged ICO");
  const auto dib = file.subspan(offset, size);
  if (little(dib, 0, 4) != 40) damaged("ICO image that is not a BMP");
  const auto width = static_cast<std::int32_t>(little(dib, 4, 4));
  const auto height = static_cast<std::int32_t>(little(dib, 8, 4)) / 2;
  const unsigned bits = little(dib, 14, 2);
  if (little(dib, 16, 4) != 0) damaged("compressed ICO");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
    damaged("ICO of " + std::to_string(bits) + " bits a pixel");
  }
  unsigned colours = little(dib, 32, 4);
  // A count of 0 means a full table: 16 colours at 4 bits.
  if (colours == 0 && bits <= 8) colours = 1U << bits;
  if (bits <= 8 && colours > (1U << bits)) damaged("damaged ICO");
  if (width <= 0 || height <= 0 || width > 256 || height > 256) damaged("ICO of no size");
  const std::size_t colour_bytes = 40 + 4 * static_cast<std::size_t>(bits <= 8 ? colours : 0);
  // Rows are padded to whole 32-bit units. A width of 17 at 4 bits is 68 bits, so 3 units or 12
  // bytes.
  const std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
  const std::size_t mask_stride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
  const std::size_t xor_bytes = stride * static_cast<std::size_t>(height);
  const std::size_t mask_at = colour_bytes + xor_bytes;
  const bool masked = bits < 32;  // 32-bit pixels carry their own alpha
  // The one bounds check for pixels and mask; the loops below index `row` and `mask` without any.
  if (mask_at + (masked ? mask_stride * static_cast<std::size_t>(height) : 0) > dib.size()) {
    damaged("damaged ICO");
  }

  const auto palette = [&](unsigned index) {
    // An index past the table becomes transparent. Table entries are four bytes, blue first, the
    // fourth unused.
    if (index >= colours) return Pixel{0};
    const std::size_t at = 40 + 4 * static_cast<std::size_t>(index);
    return rgb(dib[at + 2], dib[at + 1], dib[at]);
  };
  Bitmap picture(width, height);
  for (int y = 0; y < height; ++y) {
    const std::size_t line = static_cast<std::size_t>(height - 1 - y);
    const std::uint8_t* row = dib.data() + colour_bytes + stride * line;
    const std::uint8_t* mask = dib.data() + mask_at + mask_stride * line;
    for (int x = 0; x < width; ++x) {
      Pixel pixel = 0;
      switch (bits) {
        case 1:
          // The leftmost pixel sits in the highest bit; at 4 bits, likewise, in the high half of
          // the byte.
          pixel = palette((row[x / 8] >> (7 - x % 8)) & 1U);
          break;
        case 4:
          pixel = palette(x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0FU);
          break;
        case 8:
          pixel = palette(row[x]);
          break;
        case 24:
          pixel = rgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
          break;
        default:
          pixel = (Pixel{row[4 * x + 3]} << 24) | (Pixel{row[4 * x + 2]} << 16) |
                  (Pixel{row[4 * x + 1]} << 8) | row[4 * x];
          break;
      }
      // Applied after the colour, so a set mask bit overrides whatever the pixel held.
      if (masked && (mask[x / 8] & (0x80U >> (x % 8))) != 0) pixel = 0;
      picture.at(x, y) = pixel;
    }
  }
  return picture;
}

}  // namespace

Bitmap decode_picture(std::span<const std::uint8_t> file) {
  if (file.size() >= 6 && file[0] == 'G' && file[1] == 'I' && file[2] == 'F') {
    return decode_gif(file);
  }
  // Two zero bytes, then the type 1 in little-endian order, mark an icon.
  if (file.size() >= 6 && file[0] == 0 && file[1] == 0 && file[2] == 1 && file[3] == 0) {
    return decode_ico(file);
  }
  damaged("neither GIF nor ICO");
}

}  // namespace platform
