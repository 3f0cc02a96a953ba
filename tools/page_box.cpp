// swivlet_page_box: writes the page's script of the size of the game's first box, so that the
// page fetches that box's glyphs ahead of it at the scale the box will take in its view.
//
// Usage: swivlet_page_box FILE REGULAR_FACE BOLD_FACE
//
// Loads the game on the headless backend, presses Esc, and lays out the box the game shows
// (its farewell, the first box of a game the player leaves) as the page lays it out: at
// scale 1, with the title line and frame it draws, with the font files the page's glyphs are
// drawn from (the regular face, and the bold one for bold text). FILE is a script the page's
// program loads before its library (emscripten's --pre-js): SWIVLET_BOX_UNIT, the box's width
// and height in pixels at scale 1.
#include <cstdio>
#include <exception>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "game/form1.h"
#include "platform/fontconfig/faces.h"
#include "platform/freetype/freetype_face.h"
#include "platform/headless/headless_port.h"
#include "platform/render/message_box.h"

namespace {

// The page's faces, from the files its glyphs are baked from (tools/bake_glyphs.cpp).
class FileFaces final : public platform::FaceSource {
 public:
  FileFaces(std::string regular, std::string bold)
      : regular_(std::move(regular)), bold_(std::move(bold)) {}
  std::unique_ptr<platform::Face> open(const platform::Font& font, int pixels, int scale) override {
    return platform::open_freetype_face({.path = font.Bold ? bold_ : regular_, .bold = font.Bold},
                                        font.Bold, pixels, scale);
  }

 private:
  std::string regular_, bold_;
};

constexpr platform::Integer escape_key = 27;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: swivlet_page_box FILE REGULAR_FACE BOLD_FACE\n");
    return 2;
  }
  try {
    platform::FontconfigFaces window_faces;
    platform::HeadlessPort backend{window_faces};
    game::Form1 form;
    backend.load(form);
    backend.press(escape_key);
    if (backend.messages().empty()) {
      std::fprintf(stderr, "swivlet_page_box: the game showed no box on Esc\n");
      return 1;
    }
    FileFaces faces(argv[2], argv[3]);
    const platform::MessageBox box(faces, backend.messages().front(), 1, true);
    std::ofstream out(argv[1], std::ios::binary);
    out << "// Generated: the size of the game's first box at scale 1 (its farewell).\n"
        << "var SWIVLET_BOX_UNIT = [" << box.width() << ", " << box.height() << "];\n";
    out.flush();
    if (!out) {
      std::fprintf(stderr, "swivlet_page_box: cannot write %s\n", argv[1]);
      return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "swivlet_page_box: %s\n", error.what());
    return 1;
  }
  return 0;
}
