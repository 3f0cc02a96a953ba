// The page's files of glyphs: faces drawn at build time (tools/bake_glyphs.cpp writes them,
// the page reads them), so that the page draws its text without a font engine.
//
// A file holds faces, each one face at one size: its line metrics, the code points it was
// drawn for, its glyphs by index with their coverage, and its kerning between them. A code
// point the face was drawn for and has no glyph for is the face's missing glyph, as on the
// desktop; one it was not drawn for is not known at all (another file may hold it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/render/face.h"

namespace platform::glyphs {

struct StoredFace {
  bool bold = false;
  int pixels = 0;
  int ascent = 0, height = 0;
  bool kerning = false;
  std::vector<std::pair<char32_t, char32_t>> drawn_for;  // code point ranges, first to last
  std::vector<std::pair<char32_t, unsigned>> map;        // glyph indices by code point
  std::map<unsigned, Glyph> glyphs;                      // by index; 0 is the missing glyph
  std::map<std::uint32_t, long> pairs;                   // kerning by left << 16 | right

  [[nodiscard]] bool drawn(char32_t point) const;
  // The glyph index of a code point the face was drawn for (0: it has none).
  [[nodiscard]] unsigned index(char32_t point) const;
  // Whether this face was drawn for every code point `other` was drawn for.
  [[nodiscard]] bool holds(const StoredFace& other) const;
};

// Says that the page cannot draw a code point the face was not drawn for (PlatformError).
[[noreturn]] void not_drawn(const StoredFace& face, char32_t point);

// The file's bytes. The faces' glyphs' coverage is coded with an adaptive binary range
// coder whose contexts are each pixel's neighbours (glyphs are mostly empty or full, their
// grey edges like the pixels beside them), about two thirds of what gzip makes of it.
[[nodiscard]] std::string write_file(const std::vector<StoredFace>& faces);

// Throws PlatformError when the bytes are not a whole file.
[[nodiscard]] std::vector<StoredFace> read_file(const std::uint8_t* data, std::size_t size);

// The faces a page has, each face at each size once.
using Faces = std::vector<std::unique_ptr<StoredFace>>;

// Adds a file's faces. A face at a size the page has already is one drawn for more
// characters (the text files' faces hold every character the box files' do): it takes the
// place of the one there, so that the faces open on it have the new glyphs too; one drawn for
// no more than the one there leaves it as it is. Throws PlatformError as read_file does, and
// when each of the two holds characters the other does not.
void add(Faces& faces, const std::uint8_t* data, std::size_t size);

// Whether every regular face has glyphs drawn for every character of `text` (a message
// box's: its text is in the regular face, which the page has at the box's scale and at the
// 96-dpi size the box is laid out with).
[[nodiscard]] bool drawn(const Faces& faces, const std::string& text);

}  // namespace platform::glyphs
