// What the player sees: the window's pixels as the shared renderer draws them.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "swivlet_assets.h"

namespace {

using platform::HeadlessPort;
using testing_support::GameTest;

constexpr int border = 1;
constexpr std::uint32_t black = 0x000000;

struct Ink {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  [[nodiscard]] bool found() const { return right >= 0; }
};

bool reddish(std::uint32_t rgb) {
  const int r = static_cast<int>(rgb >> 16), g = static_cast<int>((rgb >> 8) & 0xFF),
            b = static_cast<int>(rgb & 0xFF);
  return r > 140 && g < 90 && b < 90;
}

// The bounding box of red ink within a window-pixel rectangle.
Ink red_ink(const platform::Bitmap& frame, int x0, int y0, int w, int h) {
  Ink ink;
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) {
      if (!reddish(HeadlessPort::pixel(frame, x, y))) continue;
      ink.left = std::min(ink.left, x);
      ink.top = std::min(ink.top, y);
      ink.right = std::max(ink.right, x);
      ink.bottom = std::max(ink.bottom, y);
    }
  }
  return ink;
}

using Rendering = GameTest;

TEST_F(Rendering, TheWindowIs179By98WithAOnePixelBorder) {
  const auto frame = backend.render();
  ASSERT_EQ(frame.width(), 179);
  ASSERT_EQ(frame.height(), 98);
  for (int x = 0; x < 179; ++x) {
    EXPECT_EQ(HeadlessPort::pixel(frame, x, 0), black);
    EXPECT_EQ(HeadlessPort::pixel(frame, x, 97), black);
  }
  for (int y = 0; y < 98; ++y) {
    EXPECT_EQ(HeadlessPort::pixel(frame, 0, y), black);
    EXPECT_EQ(HeadlessPort::pixel(frame, 178, y), black);
  }
}

TEST_F(Rendering, EachDigitIsDrawnFromItsBoxsTopLeftCorner) {
  backend.press('4');                              // a backdrop with no red in it
  for (int i = 0; i < 6; ++i) backend.press(116);  // red digits
  const auto frame = backend.render();
  const int columns[] = {56, 80, 104};
  const int rows[] = {24, 48, 72};
  for (int position = 0; position < 9; ++position) {
    const int x = border + columns[position % 3];
    const int y = border + rows[position / 3];
    const Ink ink = red_ink(frame, x, y, 17, 17);
    ASSERT_TRUE(ink.found()) << "no digit at position " << position + 1;
    EXPECT_LE(ink.left - x, 3) << "position " << position + 1;
    EXPECT_LE(ink.top - y, 5) << "position " << position + 1;
    EXPECT_GE(ink.right - ink.left, 3) << "position " << position + 1;
    EXPECT_GE(ink.bottom - ink.top, 6) << "position " << position + 1;
    // Nothing of the digit spills out to the left of or above its box.
    EXPECT_FALSE(red_ink(frame, x - 4, y, 4, 17).found()) << "position " << position + 1;
    EXPECT_FALSE(red_ink(frame, x, y - 4, 17, 4).found()) << "position " << position + 1;
  }
}

TEST_F(Rendering, NoGreenOfTheBackColourShowsWithAnyPicture) {
  for (platform::Integer key : {'1', '2', '3', '4'}) {
    backend.press(key);
    const auto frame = backend.render();
    for (int y = border; y < 97; ++y) {
      for (int x = border; x < 178; ++x) {
        ASSERT_NE(HeadlessPort::pixel(frame, x, y), 0x00FF00U)
            << "picture " << key - '0' << " at " << x << "," << y;
      }
    }
  }
}

// A picture the window no longer shows is not kept decoded (enlarged at the window's scale,
// each takes the window's size in memory); shown again, it is the same pixels.
TEST_F(Rendering, OnlyThePicturesOfTheLastFrameStayDecoded) {
  platform::Renderer renderer(testing_support::desktop_faces(), 2);
  platform::Bitmap window(renderer.window_width(form), renderer.window_height(form));
  renderer.draw(form, window.view());
  const platform::Bitmap first = window;
  for (platform::Integer key : {'2', '3', '4', '1'}) {
    backend.press(key);
    renderer.draw(form, window.view());
    EXPECT_EQ(renderer.pictures_held(), 1U) << "after picture " << key - '0';
  }
  EXPECT_TRUE(window == first);
}

// The frame is 41 px square; Top 340 (22⅔ px) and 700 (46⅔ px) round to 23 and 47.
TEST_F(Rendering, TheFrameIsAOnePixelOutlineAroundTheSelectedQuadrant) {
  struct Case {
    std::vector<platform::Integer> keys;
    int x, y;
  };
  const Case cases[] = {{{}, 56, 23}, {{102}, 80, 23}, {{98}, 56, 47}, {{102, 98}, 80, 47}};
  for (const Case& c : cases) {
    backend.press(112);
    for (platform::Integer key : c.keys) backend.press(key);
    const auto frame = backend.render();
    const int x0 = border + c.x, y0 = border + c.y, x1 = x0 + 40, y1 = y0 + 40;
    for (int i = 0; i <= 40; ++i) {
      EXPECT_EQ(HeadlessPort::pixel(frame, x0 + i, y0), black) << c.x << "," << c.y;
      EXPECT_EQ(HeadlessPort::pixel(frame, x0 + i, y1), black) << c.x << "," << c.y;
      EXPECT_EQ(HeadlessPort::pixel(frame, x0, y0 + i), black) << c.x << "," << c.y;
      EXPECT_EQ(HeadlessPort::pixel(frame, x1, y0 + i), black) << c.x << "," << c.y;
    }
    // One pixel wide: the rows just outside and inside are not a black line.
    int black_inside = 0, black_outside = 0;
    for (int i = 5; i <= 35; ++i) {
      black_inside += HeadlessPort::pixel(frame, x0 + i, y0 + 1) == black;
      black_outside += HeadlessPort::pixel(frame, x0 + i, y0 - 1) == black;
    }
    EXPECT_LT(black_inside, 10);
    EXPECT_LT(black_outside, 10);
  }
}

// A bare form with nothing but the background: what shows where no digit or frame is.
class Backdrop : public platform::Form {
 public:
  explicit Backdrop(platform::Picture picture) {
    design(
        {.ClientWidth = 2655, .ClientHeight = 1440, .BackColor = 0x0000FF00, .Picture = picture});
  }
};

TEST_F(Rendering, TheQuadrantIndicatorAndTheSkinHoldersAreNeverDrawn) {
  backend.press('4');
  form.Label10.Caption("88888888");
  HeadlessPort bare_backend{testing_support::desktop_faces()};
  Backdrop bare(form.Image3.Picture());
  bare_backend.load(bare);
  const auto game = backend.render();
  const auto backdrop = bare_backend.render();
  // Below and right of the digits lie the holders (from 120,80 on) and the indicator (96 on).
  for (int y = 1 + 80; y < 97; ++y) {
    for (int x = 1 + 120; x < 178; ++x) {
      ASSERT_EQ(HeadlessPort::pixel(game, x, y), HeadlessPort::pixel(backdrop, x, y))
          << x << "," << y;
    }
  }
  for (int x = 1; x < 56; ++x) {
    ASSERT_EQ(HeadlessPort::pixel(game, x, 96), HeadlessPort::pixel(backdrop, x, 96)) << x;
  }
}

TEST_F(Rendering, ScaleTwoIsTheSamePictureAtTwiceTheSizeWithTextRenderedLarger) {
  const auto one = backend.render(1);
  const auto two = backend.render(2);
  ASSERT_EQ(two.width(), 358);
  ASSERT_EQ(two.height(), 196);
  // Away from the digits' boxes every pixel is a 2 × 2 block of the scale-1 pixel.
  const auto in_a_label = [](int x, int y) { return x >= 56 && x < 121 && y >= 23 && y < 96; };
  int compared = 0;
  for (int y = 0; y < 98; ++y) {
    for (int x = 0; x < 179; ++x) {
      if (in_a_label(x - border, y - border)) continue;
      const std::uint32_t expected = HeadlessPort::pixel(one, x, y);
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          ASSERT_EQ(HeadlessPort::pixel(two, 2 * x + dx, 2 * y + dy), expected) << x << "," << y;
        }
      }
      ++compared;
    }
  }
  EXPECT_GT(compared, 179 * 98 / 2);
  // The digits are drawn anew at 22 px, not enlarged: their ink is about twice as tall.
  backend.press('4');
  for (int i = 0; i < 6; ++i) backend.press(116);
  const auto small = backend.render(1);
  const auto large = backend.render(2);
  const Ink a = red_ink(small, 1 + 104, 1 + 72, 17, 17);
  const Ink b = red_ink(large, 2 + 208, 2 + 144, 34, 34);
  ASSERT_TRUE(a.found() && b.found());
  EXPECT_NEAR(b.bottom - b.top + 1, 2 * (a.bottom - a.top + 1), 2);
}

// Text edges are blended by integer arithmetic, each channel rounded to the nearest: the
// same pixels on every processor and build.
TEST(Blending, EachChannelIsTheCoverageWeightedMeanRoundedToTheNearest) {
  struct Case {
    platform::Pixel under, ink;
    unsigned coverage;
    platform::Pixel expected;
  };
  const Case cases[] = {
      {0xFF102030, 0x00FFFFFF, 0, 0xFF102030},   {0xFF102030, 0x00405060, 255, 0xFF405060},
      {0xFF000000, 0x00FFFFFF, 128, 0xFF808080}, {0xFF000000, 0x00FFFFFF, 127, 0xFF7F7F7F},
      {0x00FFFFFF, 0x00000000, 1, 0xFFFEFEFE},   {0xFFC0C0C0, 0x00FF0000, 64, 0xFFD09090},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::blend(c.under, c.ink, c.coverage), c.expected)
        << std::hex << c.under << " " << c.ink << " " << std::dec << c.coverage;
  }
}

// A picture is enlarged to the window's scale by nearest neighbour: each pixel a block.
TEST(Enlarging, EachPixelBecomesAFactorByFactorBlockOfItself) {
  platform::Bitmap small(3, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) small.at(x, y) = platform::rgb(10 * x, 100 * y, 7);
  }
  for (const int factor : {1, 2, 3, 5}) {
    const platform::Bitmap big = platform::enlarged(small, factor);
    ASSERT_EQ(big.width(), 3 * factor);
    ASSERT_EQ(big.height(), 2 * factor);
    for (int y = 0; y < big.height(); ++y) {
      for (int x = 0; x < big.width(); ++x) {
        ASSERT_EQ(big.at(x, y), small.at(x / factor, y / factor))
            << factor << ": " << x << "," << y;
      }
    }
  }
  EXPECT_TRUE(platform::enlarged(platform::Bitmap(), 3).empty());
}

// The pictures in the README are PNG files the headless backend writes: chunks with their
// checksums, and the window's pixels, row by row, once inflated.
TEST(Png, ASavedWindowReadsBackAsItsPixels) {
  platform::Bitmap bitmap(5, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) bitmap.at(x, y) = platform::rgb(40 * x, 80 * y, 255 - 50 * x);
  }
  const std::string path = testing::TempDir() + "swivlet_png_test.png";
  ASSERT_TRUE(HeadlessPort::save_png(bitmap, path));
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> file{std::istreambuf_iterator<char>(in), {}};
  std::remove(path.c_str());
  const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  ASSERT_GE(file.size(), sizeof signature);
  ASSERT_TRUE(std::equal(signature, signature + 8, file.begin()));
  const auto be32 = [&](std::size_t at) {
    return (std::uint32_t{file[at]} << 24) | (std::uint32_t{file[at + 1]} << 16) |
           (std::uint32_t{file[at + 2]} << 8) | file[at + 3];
  };
  std::vector<std::string> types;
  std::vector<unsigned char> header, packed;
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::uint32_t length = be32(at);
    ASSERT_LE(at + 12 + length, file.size());
    const std::string type(file.begin() + static_cast<long>(at) + 4,
                           file.begin() + static_cast<long>(at) + 8);
    types.push_back(type);
    EXPECT_EQ(crc32(0, file.data() + at + 4, length + 4), be32(at + 8 + length)) << type;
    const auto data = file.begin() + static_cast<long>(at) + 8;
    if (type == "IHDR") header.assign(data, data + length);
    if (type == "IDAT") packed.insert(packed.end(), data, data + length);
    at += 12 + length;
  }
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  const std::vector<unsigned char> expected_header{0, 0, 0, 5, 0, 0, 0, 3, 8, 2, 0, 0, 0};
  EXPECT_EQ(header, expected_header);
  std::vector<unsigned char> raw(3 * (1 + 5 * 3));
  uLongf size = raw.size();
  ASSERT_EQ(uncompress(raw.data(), &size, packed.data(), packed.size()), Z_OK);
  ASSERT_EQ(size, raw.size());
  for (int y = 0; y < 3; ++y) {
    const unsigned char* row = raw.data() + y * 16;
    EXPECT_EQ(row[0], 0) << "filter of row " << y;
    for (int x = 0; x < 5; ++x) {
      const std::uint32_t rgb = (std::uint32_t{row[1 + 3 * x]} << 16) |
                                (std::uint32_t{row[2 + 3 * x]} << 8) | row[3 + 3 * x];
      EXPECT_EQ(rgb, HeadlessPort::pixel(bitmap, x, y)) << x << "," << y;
    }
  }
}

}  // namespace
