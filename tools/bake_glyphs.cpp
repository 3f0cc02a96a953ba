// swivlet_bake_glyphs: draws the page's glyphs at build time with the desktop's FreeType faces,
// so that the page draws its text without a font engine and with the desktop's very pixels.
//
// Usage: swivlet_bake_glyphs DIR MAX_SCALE (--file NAME (--face FILE FILE_BOLD BOLD PX AT
// CHARS)...)...
//
// Writes DIR/NAME-K.bin for every file NAME and every scale K from 1 to MAX_SCALE. Each holds
// its faces: FILE (FILE_BOLD 1: the file is a bold face) with text meant bold (BOLD 1) or not,
// at PX × K pixels per em (AT k) or PX (AT 1), with its missing glyph, its glyphs for CHARS
// (code point ranges in hexadecimal, as 20-7E,FFFD, or @PATH: the ranges written in that
// file) and its kerning between them. The file's layout is platform/web/glyph_file.cpp's.
#include <algorithm>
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
#include "platform/web/glyph_file.h"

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
  if (!ranges.empty() && ranges.front() == '@') {
    std::ifstream file(ranges.substr(1));
    std::string written;
    if (!std::getline(file, written)) throw std::runtime_error("cannot read " + ranges.substr(1));
    return code_points(written);
  }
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

platform::glyphs::StoredFace bake(const FaceSpec& spec, int pixels, int scale) {
  const auto face = platform::open_freetype_face(spec.file, spec.bold, pixels, scale);
  platform::glyphs::StoredFace stored;
  stored.bold = spec.bold;
  stored.pixels = pixels;
  stored.ascent = face->ascent;
  stored.height = face->height;
  stored.kerning = face->has_kerning();
  std::vector<char32_t> points = spec.points;
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  for (const char32_t point : points) {
    if (!stored.drawn_for.empty() && stored.drawn_for.back().second + 1 == point) {
      stored.drawn_for.back().second = point;
    } else {
      stored.drawn_for.emplace_back(point, point);
    }
    if (const unsigned index = face->index(point); index != 0)
      stored.map.emplace_back(point, index);
  }
  stored.glyphs[0] = face->glyph(0);
  for (const auto& [point, index] : stored.map) stored.glyphs[index] = face->glyph(index);
  if (stored.kerning) {
    for (const auto& [left, left_glyph] : stored.glyphs) {
      for (const auto& [right, right_glyph] : stored.glyphs) {
        if (left == 0 || right == 0) continue;
        if (const long x = face->kerning(left, right); x != 0)
          stored.pairs[(left << 16) | right] = x;
      }
    }
  }
  return stored;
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
        std::vector<platform::glyphs::StoredFace> stored;
        for (const auto& [face, pixels] : faces) stored.push_back(bake(*face, pixels, scale));
        const std::string path = dir + "/" + file.name + "-" + std::to_string(scale) + ".bin";
        std::ofstream stream(path, std::ios::binary);
        stream << platform::glyphs::write_file(stored);
        if (!stream.flush()) throw std::runtime_error("cannot write " + path);
      }
    }
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "swivlet_bake_glyphs: %s\n", error.what());
    return 1;
  }
}
