// The page's text without a font engine: the glyphs FreeType drew at build time with the
// desktop's faces (tools/bake_glyphs.cpp), fetched by the page for its scale. The layout is
// the desktop's own (render.cpp), so the page's text has the desktop's very pixels.
//
// DejaVu Sans Bold stands in for every bold font, as fontconfig makes it stand in for
// "MS Sans Serif" bold on the desktop, and DejaVu Sans for every other font. The labels'
// glyphs (digits and the minus sign, all the game writes into them) come first, for the first
// frame; the box's (the characters of the game's messages in regular, the title's letters in
// bold) follow; every other printable ASCII character comes only for a box whose text needs
// one. A character the face has no glyph for shows its missing-glyph box, as on the desktop;
// one the page has no glyph drawn for stops the game with a message rather than show pixels
// the desktop would not.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/platform_error.h"
#include "platform/render/face.h"
#include "platform/web/font.h"
#include "platform/web/glyph_file.h"
#include "platform/web/page_glyphs.h"

// The page's side (page.js). swivlet_glyphs hands over a fetched file of glyphs in memory of
// the program's (its length; 0: still on its way; -1: it could not be fetched);
// swivlet_glyphs_wait suspends the program until the file has come or failed;
// swivlet_glyphs_forget lets the page fetch a file anew when next asked for it.
extern "C" {
int swivlet_page_scale();
int swivlet_glyphs(const char* name, std::uint8_t** data);
void swivlet_glyphs_wait(const char* name);
void swivlet_glyphs_forget(const char* name);
}

namespace platform {

namespace {

using glyphs::StoredFace;

class BakedFace final : public Face {
 public:
  explicit BakedFace(const StoredFace* stored) : stored_(stored) {
    name = stored_->bold ? "DejaVu Sans Bold" : "DejaVu Sans";
    ascent = stored_->ascent;
    height = stored_->height;
  }
  // A character the page has no glyph drawn for cannot be drawn as the desktop draws it:
  // the page says so and stops rather than show other pixels.
  unsigned index(char32_t point) override {
    if (!stored_->drawn(point)) glyphs::not_drawn(*stored_, point);
    return stored_->index(point);
  }
  const Glyph& glyph(unsigned index) override {
    const auto found = stored_->glyphs.find(index);
    return found != stored_->glyphs.end() ? found->second : stored_->glyphs.at(0);
  }
  bool has_kerning() const override { return stored_->kerning; }
  long kerning(unsigned left, unsigned right) override {
    const auto found = stored_->pairs.find((left << 16) | right);
    return found != stored_->pairs.end() ? found->second : 0;
  }

 private:
  const StoredFace* stored_;  // the library's, which keeps its faces to the end
};

// The faces of the files taken so far, the files' names, and the files that could not be had
// since the page last tried anew (not served, or not this build's).
struct Library {
  glyphs::Faces faces;
  std::vector<std::string> taken;
  std::vector<std::string> failed;
};

Library& library() {
  static Library loaded;
  return loaded;
}

const StoredFace* find(bool bold, int pixels) {
  for (const auto& face : library().faces) {
    if (face->bold == bold && face->pixels == pixels && face->glyphs.count(0) != 0)
      return face.get();
  }
  return nullptr;
}

bool listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Takes a file of glyphs from the page, waiting for it when it is still on its way; whether
// the page has it. One that cannot be had leaves its faces missing, and is asked for again
// once the page tries anew (forget_failed_glyphs).
bool take(const std::string& name) {
  Library& loaded = library();
  if (listed(loaded.taken, name)) return true;
  if (listed(loaded.failed, name)) return false;
  std::uint8_t* data = nullptr;
  int size = swivlet_glyphs(name.c_str(), &data);
  if (size < 0) {  // the page's own fetch ahead of the program (the first labels, a box's) failed
    swivlet_glyphs_forget(name.c_str());
    size = swivlet_glyphs(name.c_str(), &data);
  }
  if (size == 0) {
    swivlet_glyphs_wait(name.c_str());
    size = swivlet_glyphs(name.c_str(), &data);
  }
  if (size <= 0 || data == nullptr) {  // not served (offline, no server, not found)
    loaded.failed.push_back(name);
    return false;
  }
  const std::unique_ptr<std::uint8_t, decltype(&std::free)> owned(data, &std::free);
  try {
    glyphs::add(loaded.faces, data, static_cast<std::size_t>(size));
  } catch (const PlatformError&) {  // not a file of this build's
    loaded.failed.push_back(name);
    return false;
  }
  loaded.taken.push_back(name);
  return true;
}

}  // namespace

std::unique_ptr<Face> BakedFaces::open(const Font& font, int pixels, int scale) {
  if (auto stored = find(font.Bold, pixels)) return std::make_unique<BakedFace>(stored);
  // The page's own scale first: its files hold the sizes a box measures with too.
  for (const int at : {swivlet_page_scale(), scale}) {
    for (const char* part : {"labels-", "box-"}) {
      take(part + std::to_string(at));
      if (auto stored = find(font.Bold, pixels)) return std::make_unique<BakedFace>(stored);
    }
  }
  throw PlatformError("no usable font: the page has no glyphs for " +
                      std::string(font.Bold ? "bold " : "") + "text of " + std::to_string(pixels) +
                      " px at scale " + std::to_string(scale));
}

bool has_box_glyphs(int scale) {
  return take("box-" + std::to_string(scale));
}

void forget_failed_glyphs() {
  for (const std::string& name : library().failed) swivlet_glyphs_forget(name.c_str());
  library().failed.clear();
}

void take_box_glyphs(const std::string& text, int scale) {
  const std::string at = std::to_string(scale);
  take("box-" + at);
  // A character that the game's own messages do not hold (an error's report has some) takes
  // every printable ASCII character; one beyond those the page cannot draw (BakedFace::index
  // says so).
  if (!glyphs::drawn(library().faces, text)) take("text-" + at);
}

}  // namespace platform
