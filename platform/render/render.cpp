// Drawing a form into pixels.
#include "platform/render/render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "platform/core/platform_error.h"
#include "platform/render/decode.h"
#include "platform/render/face.h"

namespace platform {

namespace {

// Used for the window's outer border alone; shapes bring their own border colour.
constexpr Pixel border_colour = rgb(0, 0, 0);

// 26.6 fixed point to whole pixels.
constexpr long floor26(long value) {
  // Masking the low six bits rounds down for negative values too: -1 becomes -64 and then -1,
  // where a plain division by 64 would give 0.
  return (value & -64) / 64;
}

// The code points of UTF-8 text; a malformed sequence reads as U+FFFD.
std::vector<char32_t> code_points(const std::string& text) {
  // The lead byte tells how many continuation bytes follow and each of those adds six bits: C3 A9
  // starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
  std::vector<char32_t> points;
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    char32_t point = extra <= 0 ? lead : lead & (0x3F >> extra);
    std::size_t next = at + 1;
    for (int i = 0; i < extra; ++i, ++next) {
      // The offending byte is not consumed, so decoding resumes on it: C3 41 gives U+FFFD and then
      // "A". A stray continuation byte has extra -1, skips this loop and is replaced on its own.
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

// A scale below 1 counts as 1, since every length is multiplied by it and 0 would leave nothing to
// draw.
Renderer::Renderer(FaceSource& faces, int scale) : faces_(faces), scale_(scale < 1 ? 1 : scale) {}

Renderer::~Renderer() = default;

int Renderer::px(Single twips) const {
  // Rounded at 96 dpi first, so that scale k is exactly k times the 96-dpi window.
  return scale_ * static_cast<int>(std::floor(static_cast<double>(twips) / twips_per_pixel + 0.5));
}

// The added 2 * scale_ is the left and right border, each scale_ pixels thick; client_rect()
// starts the client area just inside it.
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

// Both edges are rounded and the size is their difference, so controls that share an edge in twips
// meet without gap or overlap. At scale 1, Left 100 and Width 100 give edges 7 and 13, hence 6
// pixels wide, although 100 twips alone would round to 7.
Rect Renderer::box(const Form& form, const Place& place) const {
  const Rect client = client_rect(form);
  const int left = px(place.Left);
  const int top = px(place.Top);
  return {client.x + left, client.y + top, px(place.Left + place.Width) - left,
          px(place.Top + place.Height) - top};
}

Pixel Renderer::resolve(Colour colour) {
  // The top bit marks a system colour, whose number is in the low byte; numbers not listed come
  // out black.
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
  // A plain colour holds red in its lowest byte, then green, then blue: 0x0000FF is pure red.
  return rgb(colour & 0xFFU, (colour >> 8) & 0xFFU, (colour >> 16) & 0xFFU);
}

// The size is rounded before it is scaled, as in px(): 10 pt is 13.33, so 13 pixels, and 26 at
// scale 2 rather than 27. Each name, size and weight is opened once; when opening throws, nothing
// is stored and the next call tries again.
Face& Renderer::font(const Font& wanted) {
  // Points at 96 dots per inch: 8.25 pt is 11 px. The face is sized in 72-dpi points, so the
  // pixel size is the size it is given.
  const int pixels = static_cast<int>(std::lround(wanted.Size * 96.0 / 72.0)) * scale_;
  const FontKey key{wanted.Name, pixels, wanted.Bold};
  if (auto found = fonts_.find(key); found != fonts_.end()) return *found->second;
  return *fonts_.emplace(key, faces_.open(wanted, pixels, scale_)).first->second;
}

// One line laid out with the face's kerning and its hinted glyphs, as SDL_ttf lays out a line.
// SDL_ttf itself would bring HarfBuzz and GLib along, about 1.7 MB of resident memory for
// captions of one digit.
Renderer::Text Renderer::text(const Font& wanted, const std::string& line) {
  Face& face = font(wanted);
  struct Placed {
    const Glyph* glyph;
    long x;  // 26.6, pen position
  };
  // The first pass places the glyphs and measures their extent, the second merges their coverage
  // into a buffer of that size. The glyph pointers are held in between, so the face must keep its
  // glyphs in place while it loads others.
  std::vector<Placed> placed_glyphs;
  long x = 0;
  long previous_advance = 0;
  long previous_rsb = 0;
  unsigned previous_index = 0;
  // The vertical extent starts as the full line height, so text without tall letters still fills a
  // whole line; ink outside it only enlarges the result.
  int min_x = 0, max_x = 0, min_y = 0, max_y = face.height;
  for (const char32_t point : code_points(line)) {
    if (point == U'\uFEFF' || point == U'\uFFFE') continue;  // byte order marks
    const unsigned index = face.index(point);
    const Glyph& glyph = face.glyph(index);
    // The advance is added when the next glyph arrives, so after the loop x is still the last
    // glyph's pen position.
    x += previous_advance;
    previous_advance = glyph.advance;
    if (face.has_kerning()) {
      // Index 0 means the face has no such glyph, and a pair with one is not kerned.
      if (previous_index != 0 && index != 0) x += face.kerning(previous_index, index);
      previous_index = index;
    }
    // Hinting moved the outlines' sides: a glyph pair whose gap grew or shrank by half a
    // pixel or more moves a pixel, then the pen snaps to a whole pixel.
    if (!placed_glyphs.empty()) {
      if (previous_rsb - glyph.lsb_delta > 32) x -= 64;
      if (previous_rsb - glyph.lsb_delta < -31) x += 64;
    }
    previous_rsb = glyph.rsb_delta;
    // Rounds to the nearest whole pixel, halves up: 95 becomes 64 and 96 becomes 128.
    x = (x + 32) & -64;
    placed_glyphs.push_back({&glyph, x});
    const int left = static_cast<int>(floor26(x)) + glyph.box_left;
    const int top = face.ascent - glyph.box_top;
    min_x = std::min(min_x, left);
    max_x = std::max(max_x, left + glyph.box_width);
    min_y = std::min(min_y, top);
    max_y = std::max(max_y, top + glyph.box_rows);
  }
  // Counts the last glyph's advance as well as its ink, so trailing spaces keep their width.
  max_x = std::max(max_x, static_cast<int>(floor26(x + previous_advance)));
  const int width = max_x - min_x;
  const int height = max_y - min_y;
  // An empty line ends here with width 0, which draw_text() takes as nothing to draw.
  if (width <= 0 || height <= 0) return {};

  // Overlapping glyphs (kerned pairs, emboldened edges) combine their coverage bit by bit,
  // as SDL_ttf combines them.
  Text result{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height))};
  for (const Placed& placed : placed_glyphs) {
    const Glyph& glyph = *placed.glyph;
    // Subtracting min_x moves the leftmost extent to column 0. If a glyph reaches one pixel left
    // of the origin, min_x is -1 and the whole line shifts right by one.
    const int left = static_cast<int>(floor26(placed.x)) + glyph.left - min_x;
    const int top = face.ascent - glyph.top - min_y;
    for (int row = 0; row < glyph.rows; ++row) {
      const int y = top + row;
      // The extent was measured from the box_ metrics, while the coverage has its own position and
      // size, so pixels outside the buffer are dropped.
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
  if (std::find(drawn_.begin(), drawn_.end(), id) == drawn_.end()) drawn_.push_back(id);
  if (auto found = pictures_.find(id); found != pictures_.end()) return found->second;
  return pictures_.emplace(id, enlarged(decode_picture(picture.file()), scale_)).first->second;
}

// Captions are checked as they stand at this call. Labels outside the client area are skipped here
// and in fonts() and draw_label() alike, so their fonts are not demanded.
void Renderer::prepare(const Form& form) {
  for (const Form::Control& control : form.controls()) {
    if (const auto* label = std::get_if<Label*>(&control)) {
      if (!form.inside_client((*label)->place())) continue;
      // A face without a glyph for a caption as designed would show the window without it.
      Face& face = font((*label)->font());
      for (const char32_t point : code_points((*label)->Caption())) {
        if (point != U' ' && face.index(point) == 0) {
          throw PlatformError("no usable font: " + face.name + " has no glyph for \"" +
                              (*label)->Caption() + "\"");
        }
      }
    }
  }
}

// Labels with the same font each add an entry; duplicates are left in.
std::vector<Font> Renderer::fonts(const Form& form) {
  std::vector<Font> fonts;
  for (const Form::Control& control : form.controls()) {
    if (const auto* label = std::get_if<Label*>(&control)) {
      if (form.inside_client((*label)->place())) fonts.push_back((*label)->font());
    }
  }
  return fonts;
}

void Renderer::draw_label(const Form& form, const Label& label, const BitmapView& target) {
  if (!form.inside_client(label.place())) return;
  const Rect rect = box(form, label.place());
  // Clipping to both the label's box and the client area keeps long captions inside the label and
  // off the window border.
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
  // The cached picture is already enlarged by scale_, so it and the box are in the same pixels.
  // Without Stretch it keeps that size and is cut at the box.
  const Bitmap& source = picture(image.Picture());
  if (image.Stretch()) {
    copy_scaled(target, source, rect, client);
  } else {
    copy(target, source, {0, 0, rect.w, rect.h}, rect.x, rect.y, rect.intersect(client));
  }
}

void Renderer::draw(const Form& form, const BitmapView& target) {
  drawn_.clear();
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
  // The pictures this frame did not show go: enlarged, one takes the window's size in memory
  // (4.4 MB at scale 8), and a picture shown again is decoded again in well under a frame.
  std::erase_if(pictures_, [&](const auto& held) {
    return std::find(drawn_.begin(), drawn_.end(), held.first) == drawn_.end();
  });
}

}  // namespace platform
