// A note beside the game's window: layout and drawing.
#include "platform/render/note.h"

#include <algorithm>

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

// The text in lines no wider than the limit, broken at spaces; a word longer than a line
// stands alone on its line.
std::vector<std::string> wrap(Renderer& measure, const std::string& text, int limit) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t space = text.find(' ', at);
    if (space == std::string::npos) space = text.size();
    const std::string word = text.substr(at, space - at);
    at = space + 1;
    const std::string joined = line.empty() ? word : line + ' ' + word;
    if (line.empty() || measure.text(text_font, joined).width <= limit) {
      line = joined;
    } else {
      lines.push_back(line);
      line = word;
    }
  }
  lines.push_back(line);
  return lines;
}

}  // namespace

std::vector<Font> Note::fonts() {
  return {text_font};
}

Note::Note(FaceSource& faces, const std::string& text, int scale)
    : scale_(std::max(scale, 1)), renderer_(std::make_unique<Renderer>(faces, scale_)) {
  // Measured at 96 dpi, whatever the scale: a note at scale k is exactly k times as large.
  Renderer measure(faces, 1);
  lines_ = wrap(measure, text, wrap_width);
  line_pitch_ = measure.line_height(text_font);
  int block_width = 0;
  for (const std::string& line : lines_) {
    block_width = std::max(block_width, measure.text(text_font, line).width);
  }
  width_ = 2 * (frame + side) + block_width;
  height_ = 2 * (frame + above_below) + line_pitch_ * static_cast<int>(lines_.size());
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
