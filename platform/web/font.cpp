// Finding a label font's file in the browser, which has no font folders and no fontconfig:
// the faces that stand in for the game's fonts on the desktop, compiled into the program.
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "platform/font.h"
#include "platform/platform_error.h"
#include "swivlet_web_fonts.h"

namespace platform {

namespace {

struct Face {
  const char* path;  // in the program's in-memory file system, where FreeType opens it
  std::span<const std::uint8_t> (*bytes)();
  bool bold;
};

// DejaVu Sans Bold stands in for every bold font, as fontconfig makes it stand in for
// "MS Sans Serif" bold on the desktop, and DejaVu Sans for every other font. Both are cut
// down to the characters the game's labels and boxes can show.
constexpr Face bold_face{"/tmp/DejaVuSans-Bold.ttf", fonts::sans_bold, true};
constexpr Face regular_face{"/tmp/DejaVuSans.ttf", fonts::sans, false};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Writes the face into the file system the first time it is asked for.
FontFile place(const Face& face) {
  if (std::unique_ptr<std::FILE, FileCloser> there{std::fopen(face.path, "rb")}) {
    return {face.path, face.bold};
  }
  const std::span<const std::uint8_t> bytes = face.bytes();
  std::unique_ptr<std::FILE, FileCloser> file{std::fopen(face.path, "wb")};
  if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    throw PlatformError(std::string("no usable font: cannot write ") + face.path);
  }
  return {face.path, face.bold};
}

}  // namespace

FontFile find_font(const Font& font) {
  return place(font.Bold ? bold_face : regular_face);
}

void start_finding_fonts(const std::vector<Font>& /*fonts*/) {
  // Nothing to look up: the faces are part of the program.
}

}  // namespace platform
