// Drawing a form into pixels.
#include "platform/render.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "platform/decode.h"
#include "platform/font.h"
#include "platform/platform_error.h"

namespace platform {

namespace {

constexpr Pixel border_colour = rgb(0, 0, 0);

// FreeType's 26.6 fixed point to whole pixels.
constexpr long floor26(long value) {
  return (value & -64) / 64;
}
constexpr long ceil26(long value) {
  return floor26(value + 63);
}

// The code points of UTF-8 text; a malformed sequence reads as U+FFFD.
std::vector<char32_t> code_points(const std::string& text) {
  std::vector<char32_t> points;
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    char32_t point = extra <= 0 ? lead : lead & (0x3F >> extra);
    std::size_t next = at + 1;
    for (int i = 0; i < extra; ++i, ++next) {
      if (next >= text.size() || (static_cast<unsigned char>(text[next]) & 0xC0) != 0x80) break;
      point = (point << 6) | (static_cast<unsigned char>(text[next]) & 0x3F);
    }
    const bool whole = extra >= 0 && next == at + 1 + static_cast<std::size_t>(extra);
    points.push_back(whole && point <= 0x10FFFF ? point : U'\uFFFD');
    at = next;
  }
  return points;
}

}  // namespace

// Text is FreeType's own: glyphs hinted, rendered in 256 greys and laid out on one line with
// the font's kerning, as SDL_ttf lays out a line. SDL_ttf itself would bring HarfBuzz and
// GLib along, about 1.7 MB of resident memory for captions of one digit.
struct Renderer::Glyph {
  // The box the layout reserves, in pixels from the pen position and the baseline.
  int box_left = 0, box_top = 0, box_width = 0, box_rows = 0;
  long advance = 0;  // 26.6
  long lsb_delta = 0, rsb_delta = 0;
  // The rendered coverage, 0 … 255, one byte a pixel.
  int left = 0, top = 0, width = 0, rows = 0;
  std::vector<std::uint8_t> coverage;
};

struct Renderer::Face {
  FT_Face face = nullptr;
  std::string path;
  int ascent = 0;    // pixels above the baseline
  int height = 0;    // pixels of a line
  int overhang = 0;  // columns each glyph widens by when a regular face stands in for bold
  std::map<unsigned, Glyph> glyphs;  // by glyph index

  Face() = default;
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  ~Face() {
    if (face != nullptr) FT_Done_Face(face);
  }

  const Glyph& glyph(unsigned index);
};

const Renderer::Glyph& Renderer::Face::glyph(unsigned index) {
  if (auto found = glyphs.find(index); found != glyphs.end()) return found->second;
  Glyph glyph;
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) == 0) {
    FT_GlyphSlot slot = face->glyph;
    const FT_Glyph_Metrics& metrics = slot->metrics;
    glyph.box_left = static_cast<int>(floor26(metrics.horiBearingX));
    glyph.box_top = static_cast<int>(floor26(metrics.horiBearingY));
    glyph.box_width =
        static_cast<int>(ceil26(metrics.horiBearingX + metrics.width)) - glyph.box_left + overhang;
    glyph.box_rows = static_cast<int>(ceil26(metrics.height));
    glyph.advance = metrics.horiAdvance + 64L * overhang;
    glyph.lsb_delta = slot->lsb_delta;
    glyph.rsb_delta = slot->rsb_delta;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 && slot->bitmap.width > 0) {
      const FT_Bitmap& bitmap = slot->bitmap;
      glyph.left = slot->bitmap_left;
      glyph.top = slot->bitmap_top;
      glyph.width = static_cast<int>(bitmap.width) + overhang;
      glyph.rows = static_cast<int>(bitmap.rows);
      glyph.coverage.assign(static_cast<std::size_t>(glyph.width * glyph.rows), 0);
      for (int row = 0; row < glyph.rows; ++row) {
        const unsigned char* from = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
        std::uint8_t* to = glyph.coverage.data() + static_cast<std::size_t>(row * glyph.width);
        for (unsigned column = 0; column < bitmap.width; ++column) {
          to[column] = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                           ? ((from[column / 8] >> (7 - column % 8)) & 1) * 255
                           : from[column];
        }
        // A regular face made bold: each column adds its left neighbour, once per column
        // of overhang.
        for (int pass = 0; pass < overhang; ++pass) {
          for (int column = glyph.width - 1; column > 0; --column) {
            to[column] = static_cast<std::uint8_t>(std::min(255, to[column] + to[column - 1]));
          }
        }
      }
    }
  }
  return glyphs.emplace(index, std::move(glyph)).first->second;
}

Renderer::Renderer(int scale) : scale_(scale < 1 ? 1 : scale) {
  if (const FT_Error error = FT_Init_FreeType(&library_); error != 0) {
    throw PlatformError("cannot start the font library: FreeType error " + std::to_string(error));
  }
}

Renderer::~Renderer() {
  fonts_.clear();
  FT_Done_FreeType(library_);
}

int Renderer::px(Single twips) const {
  // Rounded at 96 dpi first, so that scale k is exactly k times the 96-dpi window.
  return scale_ * static_cast<int>(std::floor(static_cast<double>(twips) / twips_per_pixel + 0.5));
}

int Renderer::window_width(const Form& form) const {
  return px(static_cast<Single>(form.ClientWidth())) + 2 * scale_;
}

int Renderer::window_height(const Form& form) const {
  return px(static_cast<Single>(form.ClientHeight())) + 2 * scale_;
}

Rect Renderer::client_rect(const Form& form) const {
  return {scale_, scale_, px(static_cast<Single>(form.ClientWidth())),
          px(static_cast<Single>(form.ClientHeight()))};
}

Rect Renderer::box(const Form& form, const Place& place) const {
  const Rect client = client_rect(form);
  const int left = px(place.Left);
  const int top = px(place.Top);
  return {client.x + left, client.y + top, px(place.Left + place.Width) - left,
          px(place.Top + place.Height) - top};
}

Pixel Renderer::resolve(Colour colour) {
  if ((colour & 0x80000000U) != 0) {
    switch (colour & 0xFFU) {
      case 0x0F:  // button face
        return rgb(192, 192, 192);
      case 0x12:  // button text
      case 0x08:  // window text
      default:
        return rgb(0, 0, 0);
    }
  }
  return rgb(colour & 0xFFU, (colour >> 8) & 0xFFU, (colour >> 16) & 0xFFU);
}

Renderer::Face& Renderer::font(const Font& wanted) {
  // Points at 96 dots per inch: 8.25 pt is 11 px. The face is sized in 72-dpi points, so the
  // pixel size is the size it is given.
  const int pixels = static_cast<int>(std::lround(wanted.Size * 96.0 / 72.0)) * scale_;
  const FontKey key{wanted.Name, pixels, wanted.Bold};
  if (auto found = fonts_.find(key); found != fonts_.end()) return *found->second;

  const FontFile file = find_font(wanted);
  auto opened = std::make_unique<Face>();
  opened->path = file.path;
  FT_Error error = FT_New_Face(library_, file.path.c_str(), 0, &opened->face);
  if (error == 0 && !FT_IS_SCALABLE(opened->face)) error = FT_Err_Invalid_File_Format;
  if (error == 0 && FT_Set_Char_Size(opened->face, 0, 64L * pixels, 0, 0) != 0) {
    // The font opened; the size is what it refuses, and the size comes from the scale.
    throw PlatformError("the text would be " + std::to_string(pixels) + " px at scale " +
                        std::to_string(scale_) +
                        " (the desktop's Xft.dpi), more than the font library draws");
  }
  if (error != 0) {
    throw PlatformError("no usable font: cannot open " + file.path + ": FreeType error " +
                        std::to_string(error));
  }
  FT_Face face = opened->face;
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);  // else the face's own default map
  const FT_Fixed scale = face->size->metrics.y_scale;
  opened->ascent = static_cast<int>(ceil26(FT_MulFix(face->ascender, scale)));
  opened->height = static_cast<int>(ceil26(FT_MulFix(face->ascender - face->descender, scale)));
  if (wanted.Bold && !file.bold) opened->overhang = face->size->metrics.y_ppem / 10;
  return *fonts_.emplace(key, std::move(opened)).first->second;
}

Renderer::Text Renderer::text(const Font& wanted, const std::string& line) {
  Face& face = font(wanted);
  struct Placed {
    const Glyph* glyph;
    long x;  // 26.6, pen position
  };
  std::vector<Placed> placed_glyphs;
  long x = 0;
  long previous_advance = 0;
  long previous_rsb = 0;
  unsigned previous_index = 0;
  int min_x = 0, max_x = 0, min_y = 0, max_y = face.height;
  for (const char32_t point : code_points(line)) {
    if (point == U'\uFEFF' || point == U'\uFFFE') continue;  // byte order marks
    const unsigned index = FT_Get_Char_Index(face.face, point);
    const Glyph& glyph = face.glyph(index);
    x += previous_advance;
    previous_advance = glyph.advance;
    if (FT_HAS_KERNING(face.face)) {
      if (previous_index != 0 && index != 0) {
        FT_Vector delta{};
        FT_Get_Kerning(face.face, previous_index, index, FT_KERNING_UNFITTED, &delta);
        x += delta.x;
      }
      previous_index = index;
    }
    // Hinting moved the outlines' sides: a glyph pair whose gap grew or shrank by half a
    // pixel or more moves a pixel, then the pen snaps to a whole pixel.
    if (!placed_glyphs.empty()) {
      if (previous_rsb - glyph.lsb_delta > 32) x -= 64;
      if (previous_rsb - glyph.lsb_delta < -31) x += 64;
    }
    previous_rsb = glyph.rsb_delta;
    x = (x + 32) & -64;
    placed_glyphs.push_back({&glyph, x});
    const int left = static_cast<int>(floor26(x)) + glyph.box_left;
    const int top = face.ascent - glyph.box_top;
    min_x = std::min(min_x, left);
    max_x = std::max(max_x, left + glyph.box_width);
    min_y = std::min(min_y, top);
    max_y = std::max(max_y, top + glyph.box_rows);
  }
  max_x = std::max(max_x, static_cast<int>(floor26(x + previous_advance)));
  const int width = max_x - min_x;
  const int height = max_y - min_y;
  if (width <= 0 || height <= 0) return {};

  // Overlapping glyphs (kerned pairs, emboldened edges) combine their coverage bit by bit,
  // as SDL_ttf combines them.
  Text result{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height))};
  for (const Placed& placed : placed_glyphs) {
    const Glyph& glyph = *placed.glyph;
    const int left = static_cast<int>(floor26(placed.x)) + glyph.left - min_x;
    const int top = face.ascent - glyph.top - min_y;
    for (int row = 0; row < glyph.rows; ++row) {
      const int y = top + row;
      if (y < 0 || y >= height) continue;
      std::uint8_t* to = result.coverage.data() + static_cast<std::size_t>(y * width);
      for (int column = 0; column < glyph.width; ++column) {
        const int at = left + column;
        if (at < 0 || at >= width) continue;
        to[at] |= glyph.coverage[static_cast<std::size_t>(row * glyph.width + column)];
      }
    }
  }
  return result;
}

int Renderer::line_height(const Font& wanted) {
  return font(wanted).height;
}

void Renderer::draw_text(const BitmapView& target, const Text& text, int x, int y, Pixel ink,
                         const Rect& clip) {
  if (text.width <= 0) return;
  blend_coverage(target, text.coverage.data(), text.width, text.height, x, y, ink, clip);
}

const Bitmap& Renderer::picture(const Picture& picture) {
  const std::uint8_t* id = picture.file().data();
  if (auto found = pictures_.find(id); found != pictures_.end()) return found->second;
  return pictures_.emplace(id, enlarged(decode_picture(picture.file()), scale_)).first->second;
}

void Renderer::prepare(const Form& form, const std::vector<Font>& also) {
  for (const Font& font : also) (void)find_font(font);
  for (const Form::Control& control : form.controls()) {
    if (const auto* label = std::get_if<Label*>(&control)) {
      if (!form.inside_client((*label)->place())) continue;
      // A face without a glyph for a caption as designed would show the window without it.
      const Face& face = font((*label)->font());
      for (const char32_t point : code_points((*label)->Caption())) {
        if (point != U' ' && FT_Get_Char_Index(face.face, point) == 0) {
          throw PlatformError("no usable font: " + face.path + " has no glyph for \"" +
                              (*label)->Caption() + "\"");
        }
      }
    }
  }
}

void Renderer::start_preparing(const Form& form, const std::vector<Font>& also) {
  std::vector<Font> fonts;
  for (const Form::Control& control : form.controls()) {
    if (const auto* label = std::get_if<Label*>(&control)) {
      if (form.inside_client((*label)->place())) fonts.push_back((*label)->font());
    }
  }
  fonts.insert(fonts.end(), also.begin(), also.end());
  start_finding_fonts(fonts);
}

void Renderer::draw_label(const Form& form, const Label& label, const BitmapView& target) {
  if (!form.inside_client(label.place())) return;
  const Rect rect = box(form, label.place());
  const Rect clip = rect.intersect(client_rect(form));
  if (clip.empty()) return;
  if (label.backStyle() == BackStyle::opaque) fill(target, rect, resolve(label.BackColor()), clip);
  if (!label.Caption().empty()) {
    draw_text(target, text(label.font(), label.Caption()), rect.x, rect.y,
              resolve(label.ForeColor()), clip);
  }
}

void Renderer::draw_shape(const Form& form, const Shape& shape, const BitmapView& target) {
  outline(target, box(form, shape.place()), scale_, resolve(shape.borderColor()),
          client_rect(form));
}

void Renderer::draw_image(const Form& form, const Image& image, const BitmapView& target) {
  if (!image.Visible() || image.Picture().empty()) return;
  const Rect client = client_rect(form);
  const Rect rect = box(form, image.place());
  const Bitmap& source = picture(image.Picture());
  if (image.Stretch()) {
    copy_scaled(target, source, rect, client);
  } else {
    copy(target, source, {0, 0, rect.w, rect.h}, rect.x, rect.y, rect.intersect(client));
  }
}

void Renderer::draw(const Form& form, const BitmapView& target) {
  const Rect client = client_rect(form);
  fill(target, client, resolve(form.BackColor()));
  if (!form.Picture().empty()) {
    const Bitmap& backdrop = picture(form.Picture());
    copy(target, backdrop, {0, 0, backdrop.width(), backdrop.height()}, client.x, client.y, client);
  }
  const auto& controls = form.controls();
  for (auto control = controls.rbegin(); control != controls.rend(); ++control) {
    std::visit(
        [&](auto* item) {
          using Kind = std::remove_pointer_t<decltype(item)>;
          if constexpr (std::is_same_v<Kind, Label>) draw_label(form, *item, target);
          if constexpr (std::is_same_v<Kind, Shape>) draw_shape(form, *item, target);
          if constexpr (std::is_same_v<Kind, Image>) draw_image(form, *item, target);
        },
        *control);
  }
  outline(target, target.bounds(), scale_, border_colour, target.bounds());
}

}  // namespace platform
