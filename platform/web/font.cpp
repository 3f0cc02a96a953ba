// The page's text without a font engine: the glyphs FreeType drew at build time with the
// desktop's faces (tools/bake_glyphs.cpp), fetched by the page for its scale. The layout is
// the desktop's own (render.cpp), so the page's text has the desktop's very pixels.
//
// DejaVu Sans Bold stands in for every bold font, as fontconfig makes it stand in for
// "MS Sans Serif" bold on the desktop, and DejaVu Sans for every other font. The labels'
// glyphs (digits and the minus sign, all the game writes into them) come first, for the first
// frame; the box's (every printable ASCII character in regular, the title's letters in bold)
// follow. A character without a glyph shows the face's missing-glyph box.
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

// The page's side (page.js). swivlet_glyphs hands over a fetched file of glyphs in memory of
// the program's (its length; 0: still on its way; -1: it could not be fetched);
// swivlet_glyphs_wait suspends the program until the file has come or failed.
extern "C" {
int swivlet_page_scale();
int swivlet_glyphs(const char* name, std::uint8_t** data);
void swivlet_glyphs_wait(const char* name);
}

namespace platform {

namespace {

// A file's words, read in turn.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::int32_t word() {
    need(4);
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | data_[at_ + static_cast<std::size_t>(i)];
    at_ += 4;
    return static_cast<std::int32_t>(value);
  }
  const std::uint8_t* bytes(std::size_t count) {
    need(count);
    const std::uint8_t* start = data_ + at_;
    at_ += (count + 3) & ~std::size_t{3};
    return start;
  }

 private:
  void need(std::size_t count) const {
    if (count > size_ || at_ > size_ - count) throw PlatformError("a file of glyphs is cut short");
  }
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// One face at one size as the file holds it.
struct Stored {
  bool bold = false;
  int pixels = 0;
  int ascent = 0, height = 0;
  bool kerning = false;
  std::vector<std::pair<char32_t, unsigned>> map;  // by code point
  std::map<unsigned, Glyph> glyphs;                // by index
  std::map<std::uint32_t, long> pairs;             // by left index << 16 | right index
};

std::vector<std::shared_ptr<const Stored>> read_file(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  std::vector<std::shared_ptr<const Stored>> faces;
  for (std::int32_t count = in.word(); count > 0; --count) {
    auto face = std::make_shared<Stored>();
    face->bold = in.word() != 0;
    face->kerning = in.word() != 0;
    face->pixels = in.word();
    face->ascent = in.word();
    face->height = in.word();
    const std::int32_t mapped = in.word(), glyphs = in.word(), pairs = in.word();
    const std::int32_t coverage = in.word();
    for (std::int32_t i = 0; i < mapped; ++i) {
      const auto point = static_cast<char32_t>(in.word());
      face->map.emplace_back(point, static_cast<unsigned>(in.word()));
    }
    std::vector<Glyph*> in_order;
    for (std::int32_t i = 0; i < glyphs; ++i) {
      const auto index = static_cast<unsigned>(in.word());
      Glyph& glyph = face->glyphs[index];
      glyph.box_left = in.word();
      glyph.box_top = in.word();
      glyph.box_width = in.word();
      glyph.box_rows = in.word();
      glyph.advance = in.word();
      glyph.lsb_delta = in.word();
      glyph.rsb_delta = in.word();
      glyph.left = in.word();
      glyph.top = in.word();
      glyph.width = in.word();
      glyph.rows = in.word();
      in_order.push_back(&glyph);
    }
    for (std::int32_t i = 0; i < pairs; ++i) {
      const auto pair = static_cast<std::uint32_t>(in.word());
      face->pairs[pair] = in.word();
    }
    const std::uint8_t* bytes = in.bytes(static_cast<std::size_t>(coverage));
    std::size_t at = 0;
    for (Glyph* glyph : in_order) {
      const auto size = static_cast<std::size_t>(std::max(0, glyph->width * glyph->rows));
      if (at + size > static_cast<std::size_t>(coverage)) {
        throw PlatformError("a file of glyphs is cut short");
      }
      glyph->coverage.assign(bytes + at, bytes + at + size);
      at += size;
    }
    faces.push_back(std::move(face));
  }
  return faces;
}

class BakedFace final : public Face {
 public:
  explicit BakedFace(std::shared_ptr<const Stored> stored) : stored_(std::move(stored)) {
    name = stored_->bold ? "DejaVu Sans Bold" : "DejaVu Sans";
    ascent = stored_->ascent;
    height = stored_->height;
  }
  unsigned index(char32_t point) override {
    const auto& map = stored_->map;
    const auto found =
        std::lower_bound(map.begin(), map.end(), point,
                         [](const auto& entry, char32_t p) { return entry.first < p; });
    return found != map.end() && found->first == point ? found->second : 0;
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
  std::shared_ptr<const Stored> stored_;
};

// The faces of the files taken so far, and the files' names.
struct Library {
  std::vector<std::shared_ptr<const Stored>> faces;
  std::vector<std::string> taken;
};

Library& library() {
  static Library loaded;
  return loaded;
}

std::shared_ptr<const Stored> find(bool bold, int pixels) {
  for (const auto& face : library().faces) {
    if (face->bold == bold && face->pixels == pixels && face->glyphs.count(0) != 0) return face;
  }
  return nullptr;
}

// Takes a file of glyphs from the page, waiting for it when it is still on its way.
void take(const std::string& name) {
  Library& loaded = library();
  if (std::find(loaded.taken.begin(), loaded.taken.end(), name) != loaded.taken.end()) return;
  std::uint8_t* data = nullptr;
  int size = swivlet_glyphs(name.c_str(), &data);
  if (size == 0) {
    swivlet_glyphs_wait(name.c_str());
    size = swivlet_glyphs(name.c_str(), &data);
  }
  loaded.taken.push_back(name);
  if (size <= 0 || data == nullptr) return;  // not served: the face is then missing
  const std::unique_ptr<std::uint8_t, decltype(&std::free)> owned(data, &std::free);
  for (auto& face : read_file(data, static_cast<std::size_t>(size))) {
    loaded.faces.push_back(std::move(face));
  }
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

}  // namespace platform
