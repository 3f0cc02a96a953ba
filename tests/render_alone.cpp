// The renderer on nothing but the runtime's core and giflib: it builds and links without a
// font engine, fontconfig or SDL, and draws the game's text with the faces it is handed.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/form1.h"
#include "platform/core/platform_error.h"
#include "platform/render/face.h"
#include "platform/render/image.h"
#include "platform/render/render.h"

namespace {

// Every character a solid block 6 px wide, on an advance of 8 px, as tall as the face's size.
class BlockFace final : public platform::Face {
 public:
  explicit BlockFace(int pixels) {
    name = "blocks";
    ascent = pixels;
    height = pixels;
    block_.box_left = block_.left = 1;
    block_.box_top = block_.top = pixels;
    block_.box_width = block_.width = 6;
    block_.box_rows = block_.rows = pixels;
    block_.advance = 8 * 64;
    block_.coverage.assign(static_cast<std::size_t>(6 * pixels), 255);
  }
  unsigned index(char32_t /*point*/) override { return 1; }
  const platform::Glyph& glyph(unsigned /*index*/) override { return block_; }
  bool has_kerning() const override { return false; }
  long kerning(unsigned /*left*/, unsigned /*right*/) override { return 0; }

 private:
  platform::Glyph block_;
};

// Opens block faces and notes each size asked for; `broken`: has no face at all.
class Blocks final : public platform::FaceSource {
 public:
  std::unique_ptr<platform::Face> open(const platform::Font& /*font*/, int pixels,
                                       int /*scale*/) override {
    if (broken) throw platform::PlatformError("no usable font: the blocks are gone");
    sizes.push_back(pixels);
    return std::make_unique<BlockFace>(pixels);
  }
  std::vector<int> sizes;
  bool broken = false;
};

int failures = 0;

void check(bool ok, const char* what) {
  if (!ok) {
    std::printf("FAILED: %s\n", what);
    ++failures;
  }
}

}  // namespace

int main() {
  game::Form1 form;
  {
    // The window's labels (MS Sans Serif 8.25 pt: 11 px, 22 px at scale 2) are opened from
    // the source handed in, and their text laid out with its glyphs.
    Blocks faces;
    platform::Renderer renderer(faces, 2);
    renderer.prepare(form);
    check(!faces.sizes.empty(), "prepare opens the labels' faces from the source handed in");
    for (const int pixels : faces.sizes) check(pixels == 22, "a label's face is 22 px at scale 2");
    const platform::Renderer::Text text = renderer.text(platform::Font{}, "42");
    check(text.width == 16 && text.height == 22, "two blocks on advances of 8 px");
    const std::string row(text.coverage.begin(), text.coverage.begin() + text.width);
    check(row == std::string("\0\xFF\xFF\xFF\xFF\xFF\xFF\0\0\xFF\xFF\xFF\xFF\xFF\xFF\0", 16),
          "the blocks' coverage where their glyphs lie");
    platform::Bitmap window(renderer.window_width(form), renderer.window_height(form));
    renderer.draw(form, window.view());
  }
  {
    // A source without a face ends the preparation with its own reason.
    Blocks faces;
    faces.broken = true;
    platform::Renderer renderer(faces, 1);
    std::string why;
    try {
      renderer.prepare(form);
    } catch (const platform::PlatformError& error) {
      why = error.what();
    }
    check(why.find("the blocks are gone") != std::string::npos,
          "the source's failure reaches prepare's caller");
  }
  std::printf("%s\n", failures == 0 ? "the renderer draws with the faces it is handed" : "");
  return failures == 0 ? 0 : 1;
}
