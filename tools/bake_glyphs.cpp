// swivlet_bake_glyphs: draws the page's glyphs at build time with the desktop's FreeType faces,
// so that the page draws its text without a font engine and with the desktop's very pixels.
//
// Usage: swivlet_bake_glyphs DIR MAX_SCALE (--file NAME (--face FILE FILE_BOLD BOLD PX AT
// CHARS)...)...
//
// Writes DIR/NAME-K.bin for every file NAME and every scale K from 1 to MAX_SCALE. Each holds
// its faces: FILE (FILE_BOLD 1: the file is a bold face) with text meant bold (BOLD 1) or not,
// at PX × K pixels per em (AT k) or PX (AT 1), with its missing glyph, its glyphs for CHARS
// (code point ranges in hexadecimal, as 20-7E,FFFD) and its kerning between them.
//
// The format (platform/web/font.cpp reads it), little-endian 32-bit integers: the number of
// faces, then for each face: bold, kerning, pixels, ascent, height, and the counts of the map,
// the glyphs, the kerning pairs and the coverage bytes; the map (code point, glyph index) by
// code point; the glyphs (index, box left, top, width, rows, advance, left and right side
// deltas, left, top, width, rows) by index; the pairs (left index << 16 | right index, x) by
// pair; the coverage bytes of the glyphs in turn, padded to four bytes.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/freetype/freetype_face.h"

namespace {

struct FaceSpec {
  platform::FontFile file;
  bool bold = false;
  int pixels = 0;
  bool scaled = false;
  std::vector<char32_t> points;
};

struct FileSpec {
  std::string name;
  std::vector<FaceSpec> faces;
};

std::vector<std::string> split(const std::string& text, char at) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  for (std::string part; std::getline(stream, part, at);) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

std::vector<char32_t> code_points(const std::string& ranges) {
  std::vector<char32_t> points;
  for (const std::string& range : split(ranges, ',')) {
    const auto dash = range.find('-');
    const auto first = std::stoul(range.substr(0, dash), nullptr, 16);
    const auto last =
        dash == std::string::npos ? first : std::stoul(range.substr(dash + 1), nullptr, 16);
    for (auto point = first; point <= last; ++point) points.push_back(static_cast<char32_t>(point));
  }
  return points;
}

class Writer {
 public:
  void word(long value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<char>(bits >> shift));
  }
  void bytes(const std::vector<std::uint8_t>& data) {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
  }
  void pad() {
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
  }
  [[nodiscard]] const std::string& data() const { return bytes_; }

 private:
  std::string bytes_;
};

void bake(Writer& out, const FaceSpec& spec, int pixels, int scale) {
  const auto face = platform::open_freetype_face(spec.file, spec.bold, pixels, scale);
  std::set<std::pair<char32_t, unsigned>> map;
  std::set<unsigned> indices{0};
  for (const char32_t point : spec.points) {
    const unsigned index = face->index(point);
    if (index == 0) continue;
    map.emplace(point, index);
    indices.insert(index);
  }
  std::vector<std::pair<unsigned, long>> pairs;
  if (face->has_kerning()) {
    for (const unsigned left : indices) {
      for (const unsigned right : indices) {
        if (left == 0 || right == 0) continue;
        if (const long x = face->kerning(left, right); x != 0)
          pairs.emplace_back((left << 16) | right, x);
      }
    }
  }
  std::vector<std::uint8_t> coverage;
  for (const unsigned index : indices) {
    const auto& glyph = face->glyph(index);
    coverage.insert(coverage.end(), glyph.coverage.begin(), glyph.coverage.end());
  }
  for (const long value :
       {long{spec.bold}, long{face->has_kerning()}, long{pixels}, long{face->ascent},
        long{face->height}, static_cast<long>(map.size()), static_cast<long>(indices.size()),
        static_cast<long>(pairs.size()), static_cast<long>(coverage.size())}) {
    out.word(value);
  }
  for (const auto& [point, index] : map) {
    out.word(static_cast<long>(point));
    out.word(index);
  }
  for (const unsigned index : indices) {
    const platform::Glyph& glyph = face->glyph(index);
    for (const long value :
         {long{index}, long{glyph.box_left}, long{glyph.box_top}, long{glyph.box_width},
          long{glyph.box_rows}, glyph.advance, glyph.lsb_delta, glyph.rsb_delta, long{glyph.left},
          long{glyph.top}, long{glyph.width}, long{glyph.rows}}) {
      out.word(value);
    }
  }
  for (const auto& [pair, x] : pairs) {
    out.word(pair);
    out.word(x);
  }
  out.bytes(coverage);
  out.pad();
}

std::vector<FileSpec> parse(int argc, char** argv) {
  std::vector<FileSpec> files;
  for (int i = 3; i < argc;) {
    const std::string arg = argv[i];
    if (arg == "--file" && i + 1 < argc) {
      files.push_back({argv[i + 1], {}});
      i += 2;
    } else if (arg == "--face" && i + 6 < argc && !files.empty()) {
      const std::string at = argv[i + 5];
      if (at != "k" && at != "1") throw std::runtime_error("AT is k or 1, not " + at);
      files.back().faces.push_back({{argv[i + 1], std::string(argv[i + 2]) == "1"},
                                    std::string(argv[i + 3]) == "1",
                                    std::stoi(argv[i + 4]),
                                    at == "k",
                                    code_points(argv[i + 6])});
      i += 7;
    } else {
      throw std::runtime_error("unexpected " + arg);
    }
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc < 4) {
      throw std::runtime_error(
          "usage: swivlet_bake_glyphs DIR MAX_SCALE (--file NAME (--face FILE FILE_BOLD BOLD PX "
          "AT CHARS)...)...");
    }
    const std::string dir = argv[1];
    const int max_scale = std::stoi(argv[2]);
    const std::vector<FileSpec> files = parse(argc, argv);
    if (max_scale < 1) throw std::runtime_error("the largest scale is at least 1");
    for (const FileSpec& file : files) {
      for (int scale = 1; scale <= max_scale; ++scale) {
        // The faces of this file at this scale, each size of each face once.
        std::vector<std::pair<const FaceSpec*, int>> faces;
        std::set<std::pair<std::string, std::pair<bool, int>>> seen;
        for (const FaceSpec& face : file.faces) {
          const int pixels = face.pixels * (face.scaled ? scale : 1);
          if (seen.insert({face.file.path, {face.bold, pixels}}).second)
            faces.emplace_back(&face, pixels);
        }
        Writer out;
        out.word(static_cast<long>(faces.size()));
        for (const auto& [face, pixels] : faces) bake(out, *face, pixels, scale);
        const std::string path = dir + "/" + file.name + "-" + std::to_string(scale) + ".bin";
        std::ofstream stream(path, std::ios::binary);
        stream << out.data();
        if (!stream.flush()) throw std::runtime_error("cannot write " + path);
      }
    }
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "swivlet_bake_glyphs: %s\n", error.what());
    return 1;
  }
}
