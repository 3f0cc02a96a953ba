// A note beside the game's window: layout and drawing.
#include "platform/render/note.h"

#include <algorithm>

#include "platform/render/message_box.h"

namespace platform {

namespace {

const Font text_font{.Name = "DejaVu Sans", .Size = 9.0F, .Bold = false};

// The layout's lengths in 96-dpi pixels.
constexpr int frame = 1;        // the dark line all round
constexpr int side = 6;         // the text from the left and right edges
constexpr int above_below = 4;  // the text from the top and bottom edges

constexpr Pixel info = rgb(255, 255, 225);  // the info (tooltip) system colour
constexpr Pixel text_colour = rgb(0, 0, 0);
constexpr Pixel dark = rgb(0, 0, 0);

}  // namespace

std::vector<Font> Note::fonts() {
  return {text_font};
}

Note::Note(FaceSource& faces, const std::string& text, int scale)
    : scale_(std::max(scale, 1)), renderer_(std::make_unique<Renderer>(faces, scale_)) {
  // Measured at 96 dpi, whatever the scale: a note at scale k is exactly k times as large.
  const TextLines laid_out = lay_out_text(faces, text_font, text, wrap_width);
  lines_ = laid_out.lines;
  line_pitch_ = laid_out.pitch;
  width_ = 2 * (frame + side) + laid_out.width;
  height_ = 2 * (frame + above_below) + laid_out.height();
}

Note::~Note() = default;

void Note::draw(const BitmapView& target) {
  const int k = scale_;
  fill(target, target.bounds(), info);
  outline(target, target.bounds(), frame * k, dark, target.bounds());
  const int x = (frame + side) * k;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const int y = (frame + above_below + static_cast<int>(i) * line_pitch_) * k;
    renderer_->draw_text(target, renderer_->text(text_font, lines_[i]), x, y, text_colour,
                         target.bounds());
  }
}

Bitmap Note::picture() {
  Bitmap bitmap(width(), height());
  draw(bitmap.view());
  return bitmap;
}

}  // namespace platform
