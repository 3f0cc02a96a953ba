// Faces drawn by FreeType: the desktop's text, and the build tool that draws the page's.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/face.h"

namespace platform {

// What the game keeps of a font file from its start, so that the faces it opens later draw
// the same glyphs whatever becomes of the file meanwhile (removed, emptied, overwritten in
// place, replaced): the file held open, and every part of it that FreeType reads to open the
// face and to draw the characters the game's boxes show (ASCII, and the stand-in for a
// malformed one), read once: under 100 kB of DejaVu Sans. Any other part is read from the file
// while it is as it was, and reads as zeros once it is not: a glyph of no kept character then shows
// nothing, and nothing else changes.
class KeptFontFile {
 public:
  // Throws PlatformError when the file cannot be read, is no file (a folder, a pipe), or is
  // no font FreeType can draw.
  [[nodiscard]] static std::shared_ptr<const KeptFontFile> keep(const std::string& path);
  ~KeptFontFile();
  KeptFontFile(const KeptFontFile&) = delete;
  KeptFontFile& operator=(const KeptFontFile&) = delete;

  [[nodiscard]] unsigned long size() const { return size_; }
  // The bytes held in memory.
  [[nodiscard]] std::size_t kept_bytes() const;
  // `count` bytes at `offset` (which lie within the size) into `to`.
  void read(unsigned long offset, unsigned char* to, unsigned long count) const;

 private:
  KeptFontFile(int fd, unsigned long size, long long modified_s, long modified_ns)
      : fd_(fd), size_(size), modified_s_(modified_s), modified_ns_(modified_ns) {}
  // Whether the file still holds what it held when it was kept.
  [[nodiscard]] bool unchanged() const;

  int fd_;
  unsigned long size_;
  long long modified_s_;
  long modified_ns_;
  std::map<unsigned long, std::vector<unsigned char>> pieces_;  // by offset, apart
};

// A font file as a face source found it.
struct FontFile {
  std::string path;
  bool bold = false;  // whether the face itself is bold (else the renderer emboldens it)
  // What was kept of the file, shared by every face drawn from it, which then reads the
  // file no more; null: the face reads the file at `path` itself.
  std::shared_ptr<const KeptFontFile> kept{};
};

// The font file at `pixels` per em, from what was kept of it when it was; `bold`: the text is
// meant bold (a regular file is then emboldened). Throws PlatformError when the file cannot
// be opened or sized.
[[nodiscard]] std::unique_ptr<Face> open_freetype_face(const FontFile& file, bool bold, int pixels,
                                                       int scale);

}  // namespace platform
