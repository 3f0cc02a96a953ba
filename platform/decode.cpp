// Decoding the program's own pictures: GIF through giflib, ICO through SDL's BMP reader.
#include "platform/decode.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform_error.h"

namespace platform {

namespace {

// Turns the bytes of a GIF or an icon into a 32-bit ARGB surface, choosing the decoder by the
// leading bytes. The GIF path lets giflib unpack the file from memory and then paints palette
// colours onto a transparent canvas. The icon path rebuilds a complete BMP in memory for SDL to
// read, then clears the pixels its mask marks. Failures found on either path go through one
// throwing helper, and the owning pointers release what was already opened.
[[noreturn]] void damaged(const std::string& what) {
  throw PlatformError("cannot decode a picture: " + what);
}

SurfacePtr argb_surface(int width, int height) {
  SurfacePtr surface{
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888)};
  if (!surface) damaged(SDL_GetError());
  return surface;
}

// The pitch counts bytes and may exceed four times the width, so the row is found in bytes before
// the cast to pixels.
Uint32* row_of(SDL_Surface* surface, int y) {
  return reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(surface->pixels) +
                                   static_cast<std::ptrdiff_t>(y) * surface->pitch);
}

// giflib reads through a callback; this is the file being read.
struct GifSource {
  std::span<const std::uint8_t> file;
  std::size_t at = 0;
};

int read_gif(GifFileType* gif, GifByteType* into, int wanted) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  // Near the end of the file giflib gets fewer bytes than it asked for, then 0; a negative request
  // also counts as 0.
  const std::size_t count =
      std::min(static_cast<std::size_t>(std::max(wanted, 0)), source->file.size() - source->at);
  std::memcpy(into, source->file.data() + source->at, count);
  source->at += count;
  return static_cast<int>(count);
}

SurfacePtr decode_gif(std::span<const std::uint8_t> file) {
  // Declared before the giflib handle, which keeps a pointer to it, so it is destroyed after the
  // handle is closed.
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
  const ColorMapObject* colours =
      image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
  if (colours == nullptr) damaged("GIF without colours");
  GraphicsControlBlock control{};
  // Without a control block the image has no transparent colour; a zero left here would hide
  // palette entry 0.
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  DGifSavedExtensionToGCB(gif.get(), 0, &control);

  SurfacePtr surface = argb_surface(gif->SWidth, gif->SHeight);
  SDL_FillRect(surface.get(), nullptr, 0);  // outside the image: transparent
  const GifImageDesc& at = image.ImageDesc;
  for (int y = 0; y < at.Height; ++y) {
    // The image's rectangle may reach beyond the canvas; rows and columns outside it are skipped,
    // never written.
    if (at.Top + y < 0 || at.Top + y >= gif->SHeight) continue;
    Uint32* row = row_of(surface.get(), at.Top + y);
    for (int x = 0; x < at.Width; ++x) {
      if (at.Left + x < 0 || at.Left + x >= gif->SWidth) continue;
      const int index = image.RasterBits[static_cast<std::size_t>(y) * at.Width + x];
      // A skipped pixel keeps the transparent fill; this also stops an index beyond the palette
      // from reading past its end.
      if (index == control.TransparentColor || index >= colours->ColorCount) continue;
      const GifColorType& c = colours->Colors[index];
      row[at.Left + x] = 0xFF000000U | (Uint32{c.Red} << 16) | (Uint32{c.Green} << 8) | c.Blue;
    }
  }
  return surface;
}

// Reads a little-endian number of up to four bytes, last byte first: 28 00 00 00 in hex gives 40.
// The caller must have checked that the bytes are there.
std::uint32_t little(std::span<const std::uint8_t> bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

// An icon file holds a BMP without its file header, twice as high as the picture: the
// colours, then a one-bit mask (1: transparent). SDL reads the colours once the file header
// is put back and the height halved; the mask is ours to apply.
SurfacePtr decode_ico(std::span<const std::uint8_t> file) {
  // A 6-byte header and one 16-byte directory entry must be present before the first entry's
  // fields are read.
  if (file.size() < 6 + 16 || little(file, 4, 2) < 1) damaged("ICO without images");
  const std::uint32_t size = little(file, 6 + 8, 4);
  const std::uint32_t offset = little(file, 6 + 12, 4);
  // Testing the offset first keeps the subtraction from wrapping, and adding the two 32-bit values
  // instead could overflow.
  if (offset > file.size() || size > file.size() - offset || size < 40) damaged("damaged ICO");
  const auto dib = file.subspan(offset, size);
  if (little(dib, 0, 4) != 40) damaged("ICO image that is not a BMP");
  const auto width = static_cast<std::int32_t>(little(dib, 4, 4));
  const auto height = static_cast<std::int32_t>(little(dib, 8, 4)) / 2;
  const unsigned bits = little(dib, 14, 2);
  unsigned colours = little(dib, 32, 4);
  // A count of zero means a full palette: 16 entries at 4 bits.
  if (colours == 0 && bits <= 8) colours = 1U << bits;
  if (width <= 0 || height <= 0 || width > 256 || height > 256) damaged("ICO of no size");
  const std::size_t colour_bytes = 40 + 4 * static_cast<std::size_t>(bits <= 8 ? colours : 0);
  // Rows are padded to whole 32-bit words: 20 pixels at 4 bits are 80 bits, so 12 bytes.
  const std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
  const std::size_t mask_stride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
  const std::size_t xor_bytes = stride * static_cast<std::size_t>(height);
  if (colour_bytes + xor_bytes > dib.size()) damaged("damaged ICO");

  std::vector<std::uint8_t> bmp(14 + colour_bytes + xor_bytes);
  const auto put = [&](std::size_t at, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i)
      bmp[at + static_cast<std::size_t>(i)] = (value >> (8 * i)) & 0xFF;
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put(2, static_cast<std::uint32_t>(bmp.size()), 4);
  // Where the pixels start: with 16 colours, 14 + 40 + 64 = 118.
  put(10, static_cast<std::uint32_t>(14 + colour_bytes), 4);
  std::memcpy(bmp.data() + 14, dib.data(), colour_bytes + xor_bytes);
  // Must follow the copy, which brings in the doubled height and would overwrite this one.
  put(14 + 8, static_cast<std::uint32_t>(height), 4);
  SurfacePtr read{SDL_LoadBMP_RW(SDL_RWFromConstMem(bmp.data(), static_cast<int>(bmp.size())), 1)};
  if (!read) damaged(std::string("ICO: ") + SDL_GetError());
  // One known format lets the mask loop write each pixel as a whole 32-bit value.
  SurfacePtr surface{SDL_ConvertSurfaceFormat(read.get(), SDL_PIXELFORMAT_ARGB8888, 0)};
  if (!surface) damaged(SDL_GetError());

  const std::size_t mask_at = colour_bytes + xor_bytes;
  // At 32 bits per pixel the mask is neither required nor applied.
  if (bits < 32) {
    if (mask_at + mask_stride * static_cast<std::size_t>(height) > dib.size())
      damaged("damaged ICO");
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* mask =
          dib.data() + mask_at + mask_stride * static_cast<std::size_t>(height - 1 - y);
      Uint32* row = row_of(surface.get(), y);
      for (int x = 0; x < width; ++x) {
        // The highest bit is the leftmost pixel: x = 10 tests 0x20 in byte 1.
        if ((mask[x / 8] & (0x80 >> (x % 8))) != 0) row[x] = 0;
      }
    }
  }
  return surface;
}

}  // namespace

SurfacePtr decode_picture(std::span<const std::uint8_t> file) {
  if (file.size() >= 6 && file[0] == 'G' && file[1] == 'I' && file[2] == 'F') {
    return decode_gif(file);
  }
  if (file.size() >= 6 && file[0] == 0 && file[1] == 0 && file[2] == 1 && file[3] == 0) {
    return decode_ico(file);
  }
  damaged("neither GIF nor ICO");
}

}  // namespace platform
