// The game decodes its pictures with giflib and a reader of its own for the icon (not with
// SDL_image, to keep four image libraries out of its memory); these tests hold them to
// SDL_image's reading.
#include <SDL_image.h>
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/platform_error.h"
#include "platform/render/decode.h"
#include "swivlet_assets.h"

namespace {

using platform::Bitmap;

struct SurfaceDeleter {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// The pixel as 0xAARRGGBB, for a surface of four bytes a pixel such as with_sdl_image returns.
// Rows are pitch bytes apart, which may be more than 4 × the width; memcpy reads the pixel without
// assuming alignment.
std::uint32_t at(const SDL_Surface* surface, int x, int y) {
  std::uint32_t value = 0;
  std::memcpy(&value,
              static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch + x * 4,
              sizeof value);
  return value;
}

// SDL_image's reading of the file, converted to the layout that at() expects, or null with a test
// failure recorded. The final 1 has IMG_Load_RW close the stream whether or not it loads.
SurfacePtr with_sdl_image(std::span<const std::uint8_t> file) {
  SurfacePtr decoded{
      IMG_Load_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1)};
  // EXPECT, not ASSERT: gtest's ASSERT macros return without a value, so they do not compile in a
  // function that returns one.
  EXPECT_TRUE(decoded) << IMG_GetError();
  if (!decoded) return nullptr;
  return SurfacePtr{SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_ARGB8888, 0)};
}

void expect_same(std::span<const std::uint8_t> file, const char* name) {
  const Bitmap ours = platform::decode_picture(file);
  const SurfacePtr theirs = with_sdl_image(file);
  ASSERT_TRUE(theirs);
  // The sizes must agree before the loop, which reads both pictures at the same coordinates.
  ASSERT_EQ(ours.width(), theirs->w) << name;
  ASSERT_EQ(ours.height(), theirs->h) << name;
  int differing = 0;
  std::vector<std::uint32_t> colours;
  for (int y = 0; y < ours.height(); ++y) {
    for (int x = 0; x < ours.width(); ++x) {
      // Counted, not expected pixel by pixel, so that a wrong picture gives one failure with a
      // number.
      differing += ours.at(x, y) != at(theirs.get(), x, y);
      colours.push_back(ours.at(x, y));
    }
  }
  EXPECT_EQ(differing, 0) << name;
  std::sort(colours.begin(), colours.end());
  // unique drops only neighbouring repeats, hence the sort. At least three colours are required,
  // so two readings that agree on a blank picture do not pass.
  EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 2) << name;
}

TEST(Decode, EveryBackgroundPictureReadsAsSdlImageReadsIt) {
  expect_same(assets::picture1(), "picture1.gif");
  expect_same(assets::picture2(), "picture2.gif");
  expect_same(assets::picture3(), "picture3.gif");
  expect_same(assets::picture4(), "picture4.gif");
}

// A GIF of one image on a 5 × 3 screen, at `left`, `top`, 3 × 2 pixels of the indices
// 0 1 2 / 3 2 1, colour 2 transparent: written with giflib's own encoder.
std::vector<std::uint8_t> small_gif(int left, int top) {
  std::vector<std::uint8_t> bytes;
  // giflib takes a plain function pointer, so the lambda captures nothing and finds the vector
  // through UserData, which EGifOpen sets to &bytes. Returning size reports that everything was
  // written.
  const OutputFunc write = [](GifFileType* gif, const GifByteType* data, int size) {
    auto* into = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    into->insert(into->end(), data, data + size);
    return size;
  };
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, write, &error);
  EXPECT_NE(gif, nullptr) << GifErrorString(error);
  if (gif == nullptr) return bytes;
  // Four entries, since giflib makes colour maps only in powers of two.
  const GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  GraphicsControlBlock control{};
  control.TransparentColor = 2;
  GifByteType extension[4];
  const std::size_t length = EGifGCBToExtension(&control, extension);
  GifByteType rows[2][3] = {{0, 1, 2}, {3, 2, 1}};
  // The calls follow the file's order: the graphics control extension applies to the image after
  // it, so it must come first. The chain stops at the first call that fails.
  const bool written = EGifPutScreenDesc(gif, 5, 3, 8, 0, map) == GIF_OK &&
                       EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length),
                                        extension) == GIF_OK &&
                       EGifPutImageDesc(gif, left, top, 3, 2, false, nullptr) == GIF_OK &&
                       EGifPutLine(gif, rows[0], 3) == GIF_OK &&
                       EGifPutLine(gif, rows[1], 3) == GIF_OK;
  EXPECT_TRUE(written) << GifErrorString(gif->Error);
  // Closing writes the trailer and frees gif, so gif->Error is read before this. The map is still
  // ours to free, because giflib keeps a copy.
  EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK) << GifErrorString(error);
  GifFreeMapObject(map);
  return bytes;
}

TEST(Decode, AnImageSmallerThanItsScreenLeavesTheRestTransparentAndIsCutAtTheEdge) {
  // Opaque colours have alpha FF: {10, 20, 30} becomes 0xFF0A141E. Index 2 is transparent and
  // expected as 0, the same as a place the image does not cover.
  constexpr std::uint32_t red = 0xFFFF0000, green = 0xFF00FF00, dark = 0xFF0A141E;
  struct Case {
    int left, top;
    std::vector<std::uint32_t> rows;  // 5 × 3, row by row
  };
  // With the image at 1, 1, its row 3 2 1 lands on screen row 2, columns 1 to 3: dark, 0, green.
  // At 3, 0 the green of that row would fall in column 5 and is cut; drawn on regardless, it could
  // show up at the start of the next row.
  const Case cases[] = {
      {1, 1, {0, 0, 0, 0, 0, /**/ 0, red, green, 0, 0, /**/ 0, dark, 0, green, 0}},
      {0, 0, {red, green, 0, 0, 0, /**/ dark, 0, green, 0, 0, /**/ 0, 0, 0, 0, 0}},
      // Past the right edge, and past the bottom: what lies outside the screen is not drawn.
      {3, 0, {0, 0, 0, red, green, /**/ 0, 0, 0, dark, 0, /**/ 0, 0, 0, 0, 0}},
      {1, 2, {0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, /**/ 0, red, green, 0, 0}},
  };
  for (const Case& c : cases) {
    const Bitmap picture = platform::decode_picture(small_gif(c.left, c.top));
    // The picture has the size of the screen, not of the 3 × 2 image.
    ASSERT_EQ(picture.width(), 5);
    ASSERT_EQ(picture.height(), 3);
    std::vector<std::uint32_t> rows;
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 5; ++x) rows.push_back(picture.at(x, y));
    }
    EXPECT_EQ(rows, c.rows) << "image at (" << c.left << ", " << c.top << ")";
  }
}

// The comparison covers all 32 bits of a pixel, so a mask read differently shows up as a
// difference in alpha.
TEST(Decode, TheIconReadsAsSdlImageReadsItMaskIncluded) {
  expect_same(assets::swivlet(), "swivlet.ico");
}

TEST(Decode, ACutOffFileIsAnErrorNotAPicture) {
  for (const auto file : {assets::picture1(), assets::swivlet()}) {
    // The cuts run from inside the first header to just two bytes short of the end. Both files
    // must hold at least 40 bytes, as first() requires.
    for (const std::size_t keep :
         {std::size_t{3}, std::size_t{40}, file.size() / 2, file.size() - 2}) {
      EXPECT_THROW((void)platform::decode_picture(file.first(keep)), platform::PlatformError)
          << keep;
    }
  }
}

TEST(Decode, AnotherFormatIsAnError) {
  // PNG's full eight-byte signature and four zeros: a real format, but neither a GIF's nor an
  // icon's beginning.
  const std::uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0};
  EXPECT_THROW((void)platform::decode_picture(png), platform::PlatformError);
}

}  // namespace
