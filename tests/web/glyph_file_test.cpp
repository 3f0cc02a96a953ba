// The page's files of glyphs: what FreeType draws on the desktop comes back from a file
// exactly, a damaged file is refused, and the page knows which characters a file was drawn for.
#include "platform/web/glyph_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/core/platform_error.h"
#include "platform/fontconfig/faces.h"
#include "platform/freetype/freetype_face.h"

namespace {

using platform::Glyph;
using platform::glyphs::StoredFace;

const auto* as_bytes(const std::string& file) {
  return reinterpret_cast<const std::uint8_t*>(file.data());
}

// The desktop's face for the game's bold or regular text at `pixels`, stored for the code
// points first … last.
StoredFace desktop_face(bool bold, int pixels, char32_t first, char32_t last) {
  static platform::FontconfigFaces faces;
  const auto file = faces.file({.Name = "MS Sans Serif", .Size = 8.25F, .Bold = bold});
  const auto face = platform::open_freetype_face(file, bold, pixels, 1);
  StoredFace stored;
  stored.bold = bold;
  stored.pixels = pixels;
  stored.ascent = face->ascent;
  stored.height = face->height;
  stored.kerning = face->has_kerning();
  stored.drawn_for = {{first, last}};
  stored.glyphs[0] = face->glyph(0);
  for (char32_t point = first; point <= last; ++point) {
    if (const unsigned index = face->index(point); index != 0) {
      stored.map.emplace_back(point, index);
      stored.glyphs[index] = face->glyph(index);
    }
  }
  for (const auto& [left, a] : stored.glyphs) {
    for (const auto& [right, b] : stored.glyphs) {
      if (const long x = face->kerning(left, right); x != 0) stored.pairs[(left << 16) | right] = x;
    }
  }
  return stored;
}

void expect_same(const StoredFace& want, const StoredFace& got) {
  EXPECT_EQ(want.bold, got.bold);
  EXPECT_EQ(want.pixels, got.pixels);
  EXPECT_EQ(want.ascent, got.ascent);
  EXPECT_EQ(want.height, got.height);
  EXPECT_EQ(want.kerning, got.kerning);
  EXPECT_EQ(want.drawn_for, got.drawn_for);
  EXPECT_EQ(want.map, got.map);
  EXPECT_EQ(want.pairs, got.pairs);
  ASSERT_EQ(want.glyphs.size(), got.glyphs.size());
  for (const auto& [index, glyph] : want.glyphs) {
    SCOPED_TRACE("glyph " + std::to_string(index));
    const Glyph& other = got.glyphs.at(index);
    EXPECT_EQ(glyph.box_left, other.box_left);
    EXPECT_EQ(glyph.box_top, other.box_top);
    EXPECT_EQ(glyph.box_width, other.box_width);
    EXPECT_EQ(glyph.box_rows, other.box_rows);
    EXPECT_EQ(glyph.advance, other.advance);
    EXPECT_EQ(glyph.lsb_delta, other.lsb_delta);
    EXPECT_EQ(glyph.rsb_delta, other.rsb_delta);
    EXPECT_EQ(glyph.left, other.left);
    EXPECT_EQ(glyph.top, other.top);
    EXPECT_EQ(glyph.width, other.width);
    EXPECT_EQ(glyph.rows, other.rows);
    EXPECT_EQ(glyph.coverage, other.coverage);
  }
}

TEST(GlyphFile, GivesBackTheDesktopsGlyphsAtEverySize) {
  // The sizes of the labels and the box at scales 1, 3 and 8, regular and bold, in one file.
  std::vector<StoredFace> faces;
  for (const int pixels : {11, 12, 36, 96}) {
    faces.push_back(desktop_face(false, pixels, 0x20, 0x7E));
    faces.push_back(desktop_face(true, pixels, 0x2D, 0x39));
  }
  const std::string file = platform::glyphs::write_file(faces);
  const auto read = platform::glyphs::read_file(as_bytes(file), file.size());
  ASSERT_EQ(read.size(), faces.size());
  for (std::size_t i = 0; i < faces.size(); ++i) {
    SCOPED_TRACE(std::to_string(faces[i].pixels) + (faces[i].bold ? " px bold" : " px"));
    expect_same(faces[i], read[i]);
  }
}

TEST(GlyphFile, GivesBackAnyCoverage) {
  // Pictures the coder's contexts do not expect: noise, every grey in a row, one pixel, none.
  std::mt19937 random(7);
  StoredFace face;
  face.pixels = 12;
  face.drawn_for = {{0x41, 0x44}};
  const std::vector<std::pair<int, int>> sizes = {{17, 13}, {256, 1}, {1, 1}, {0, 0}, {3, 40}};
  unsigned index = 0;
  for (const auto& [width, rows] : sizes) {
    Glyph& glyph = face.glyphs[index++];
    glyph.width = width;
    glyph.rows = rows;
    glyph.advance = -640;
    glyph.lsb_delta = -31;
    for (int at = 0; at < width * rows; ++at) {
      glyph.coverage.push_back(width == 256 ? static_cast<std::uint8_t>(at)
                                            : static_cast<std::uint8_t>(random() & 0xFF));
    }
  }
  const std::string file = platform::glyphs::write_file({face});
  const auto read = platform::glyphs::read_file(as_bytes(file), file.size());
  ASSERT_EQ(read.size(), 1U);
  expect_same(face, read[0]);
}

TEST(GlyphFile, RefusesADamagedFile) {
  const std::string file = platform::glyphs::write_file({desktop_face(false, 12, 0x30, 0x39)});
  for (const std::size_t kept :
       {std::size_t{0}, std::size_t{1}, std::size_t{9}, file.size() / 2, file.size() - 1}) {
    SCOPED_TRACE("the first " + std::to_string(kept) + " bytes");
    EXPECT_THROW((void)platform::glyphs::read_file(as_bytes(file), kept), platform::PlatformError);
  }
  const std::string longer = file + "x";
  EXPECT_THROW((void)platform::glyphs::read_file(as_bytes(longer), longer.size()),
               platform::PlatformError);
}

TEST(GlyphFile, TellsTheCharactersAFaceWasDrawnFor) {
  StoredFace face = desktop_face(false, 12, 0x41, 0x43);  // A to C
  face.drawn_for.emplace_back(0x2000, 0x2000);            // drawn for, but without a glyph
  face.drawn_for.emplace_back(0xE000, 0xE000);
  for (const auto& [point, drawn, has_glyph] :
       std::vector<std::tuple<char32_t, bool, bool>>{{0x41, true, true},
                                                     {0x43, true, true},
                                                     {0x44, false, false},
                                                     {0x40, false, false},
                                                     {0xE000, true, false}}) {
    SCOPED_TRACE(static_cast<unsigned>(point));
    EXPECT_EQ(face.drawn(point), drawn);
    EXPECT_EQ(face.index(point) != 0, has_glyph);
  }
}

std::unique_ptr<StoredFace> stored(bool bold, int pixels, char32_t first, char32_t last) {
  return std::make_unique<StoredFace>(desktop_face(bold, pixels, first, last));
}

TEST(GlyphFile, AFileWithMoreCharactersTakesTheFacesPlace) {
  platform::glyphs::Faces faces;
  faces.push_back(stored(false, 12, 0x61, 0x63));
  faces.push_back(stored(true, 12, 0x61, 0x63));
  const StoredFace* regular = faces[0].get();  // as a face open on it holds it
  EXPECT_TRUE(platform::glyphs::drawn(faces, "abc\ncab"));
  EXPECT_FALSE(platform::glyphs::drawn(faces, "abcd"));
  EXPECT_FALSE(platform::glyphs::drawn(faces, "ab\xC3\xA9"));  // not ASCII

  const std::string more = platform::glyphs::write_file({desktop_face(false, 12, 0x20, 0x7E)});
  platform::glyphs::add(faces, as_bytes(more), more.size());
  ASSERT_EQ(faces.size(), 2U);
  EXPECT_TRUE(regular->drawn(0x64));
  EXPECT_NE(regular->index(0x64), 0U);
  EXPECT_TRUE(platform::glyphs::drawn(faces, "abcd, dcba!"));
  EXPECT_TRUE(faces[1]->bold);  // the bold face is not the box's text's
  EXPECT_FALSE(faces[1]->drawn(0x64));

  // A file that holds less of a face the page has (a box's file of another scale, after a
  // text file) leaves the face as it was; one that holds other characters is refused.
  const std::string less = platform::glyphs::write_file({desktop_face(false, 12, 0x61, 0x62)});
  platform::glyphs::add(faces, as_bytes(less), less.size());
  ASSERT_EQ(faces.size(), 2U);
  EXPECT_TRUE(regular->drawn(0x7E));
  const std::string other = platform::glyphs::write_file({desktop_face(false, 12, 0x41, 0x7F)});
  EXPECT_THROW(platform::glyphs::add(faces, as_bytes(other), other.size()),
               platform::PlatformError);
  EXPECT_TRUE(regular->drawn(0x7E));
  EXPECT_FALSE(regular->drawn(0x7F));
  // Another size is another face.
  const std::string larger = platform::glyphs::write_file({desktop_face(false, 24, 0x61, 0x62)});
  platform::glyphs::add(faces, as_bytes(larger), larger.size());
  ASSERT_EQ(faces.size(), 3U);
  EXPECT_EQ(faces[2]->pixels, 24);
  EXPECT_FALSE(platform::glyphs::drawn(faces, "abc"));  // the larger face has no c
}

}  // namespace
