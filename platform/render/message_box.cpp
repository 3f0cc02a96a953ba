// The runtime's message box: layout, drawing, keys and the pointer.
#include "platform/render/message_box.h"

#include <algorithm>

namespace platform {

namespace {

const Font text_font{.Name = "DejaVu Sans", .Size = 9.0F, .Bold = false};
const Font title_font{.Name = "DejaVu Sans", .Size = 9.0F, .Bold = true};

// The layout's lengths in 96-dpi pixels.
constexpr int frame = 3;          // a titled box's raised edge (two lines) and a line of face
constexpr int title_height = 18;  // a titled box's title line
constexpr int title_indent = 5;   // the title's text from the title line's left edge
constexpr int side = 14;          // text and button from the left and right edges
constexpr int above_text = 14;
constexpr int text_to_button = 14;
constexpr int below_button = 12;
constexpr int button_width = 75;
constexpr int button_height = 23;
constexpr int least_width = 180;  // a box is never narrower: a short text still has a dialog
constexpr int focus_inset = 4;    // the focus mark's dotted line from the button's edges

constexpr Pixel face = rgb(192, 192, 192);  // the button-face system colour
constexpr Pixel text_colour = rgb(0, 0, 0);
constexpr Pixel light = rgb(255, 255, 255);
constexpr Pixel shadow = rgb(128, 128, 128);
constexpr Pixel dark = rgb(0, 0, 0);
constexpr Pixel title_colour = rgb(0, 0, 128);
constexpr Pixel title_text = rgb(255, 255, 255);

// A line `thickness` wide along the top and left edges in one colour, along the bottom and
// right edges in another: the edge of something raised (light above) or sunk.
void bevel(const BitmapView& target, const Rect& r, int thickness, Pixel top_left,
           Pixel bottom_right) {
  fill(target, {r.x, r.y + r.h - thickness, r.w, thickness}, bottom_right);
  fill(target, {r.x + r.w - thickness, r.y, thickness, r.h}, bottom_right);
  fill(target, {r.x, r.y, r.w - thickness, thickness}, top_left);
  fill(target, {r.x, r.y, thickness, r.h - thickness}, top_left);
}

Rect inset(const Rect& r, int by) {
  return {r.x + by, r.y + by, r.w - 2 * by, r.h - 2 * by};
}

// Where a line may break: the byte offsets of UTF-8 code points' first bytes.
bool starts_code_point(const std::string& text, std::size_t at) {
  return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

// The text in lines no wider than the limit: broken at spaces, a word longer than a line
// broken where it must; a line break in the text always breaks.
std::vector<std::string> wrap(Renderer& measure, const Font& font, const std::string& text,
                              int limit) {
  const auto fits = [&](const std::string& line) {
    return measure.text(font, line).width <= limit;
  };
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string paragraph = text.substr(start, end - start);
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
    std::string line;
    std::size_t at = 0;
    while (at <= paragraph.size()) {
      std::size_t space = paragraph.find(' ', at);
      if (space == std::string::npos) space = paragraph.size();
      std::string word = paragraph.substr(at, space - at);
      at = space + 1;
      const std::string joined = line.empty() ? word : line + ' ' + word;
      if (fits(joined)) {
        line = joined;
        continue;
      }
      if (!line.empty()) lines.push_back(line);
      // The word alone, cut into as many lines as it needs.
      while (!word.empty() && !fits(word)) {
        std::size_t cut = word.size() - 1;
        while (cut > 1 && (!starts_code_point(word, cut) || !fits(word.substr(0, cut)))) --cut;
        while (cut < word.size() && !starts_code_point(word, cut)) ++cut;
        lines.push_back(word.substr(0, cut));
        word.erase(0, cut);
      }
      line = word;
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace

TextLines lay_out_text(FaceSource& faces, const Font& font, const std::string& text, int limit) {
  Renderer measure(faces, 1);
  TextLines laid_out{.lines = wrap(measure, font, text, limit), .pitch = measure.line_height(font)};
  for (const std::string& line : laid_out.lines) {
    laid_out.width = std::max(laid_out.width, measure.text(font, line).width);
  }
  return laid_out;
}

std::vector<Font> MessageBox::fonts() {
  return {text_font, title_font};
}

MessageBox::MessageBox(FaceSource& faces, const std::string& text, int scale, bool titled)
    : faces_(&faces),
      scale_(std::max(scale, 1)),
      renderer_(std::make_unique<Renderer>(faces, scale_)) {
  // The layout is measured at 96 dpi, whatever the scale: a box at scale k is then exactly
  // k times as large, with the same lines.
  const TextLines laid_out = lay_out_text(faces, text_font, text, wrap_width);
  lines_ = laid_out.lines;
  line_pitch_ = laid_out.pitch;
  const int block_width = laid_out.width;
  const int edge = titled ? frame : 0;
  const int top = edge + (titled ? title_height : 0);
  width_ = std::max(least_width, 2 * edge + 2 * side + std::max(block_width, button_width));
  const int block_height = laid_out.height();
  height_ = top + above_text + block_height + text_to_button + button_height + below_button + edge;
  text_block_ = {(width_ - block_width) / 2, top + above_text, block_width, block_height};
  button_ = {(width_ - button_width) / 2, height_ - edge - below_button - button_height,
             button_width, button_height};
  if (titled) title_line_ = {frame, frame, width_ - 2 * frame, title_height};
}

MessageBox::~MessageBox() = default;

void MessageBox::rescale(int scale) {
  scale = std::max(scale, 1);
  if (scale == scale_) return;
  scale_ = scale;
  renderer_ = std::make_unique<Renderer>(*faces_, scale_);
}

void MessageBox::draw(const BitmapView& target) {
  const int k = scale_;
  fill(target, target.bounds(), face);
  if (!title_line_.empty()) draw_frame(target);
  const Rect block = text_block();
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const int y = block.y + static_cast<int>(i) * line_pitch_ * k;
    renderer_->draw_text(target, renderer_->text(text_font, lines_[i]), block.x, y, text_colour,
                         target.bounds());
  }
  draw_button(target);
}

void MessageBox::draw_frame(const BitmapView& target) {
  const int k = scale_;
  const Rect whole = target.bounds();
  bevel(target, whole, k, face, dark);
  bevel(target, inset(whole, k), k, light, shadow);
  const Rect bar = title_line();
  fill(target, bar, title_colour);
  const Renderer::Text caption = renderer_->text(title_font, title);
  const int y = bar.y + (bar.h - renderer_->line_height(title_font)) / 2;
  renderer_->draw_text(target, caption, bar.x + title_indent * k, y, title_text, bar);
}

void MessageBox::draw_button(const BitmapView& target) {
  const int k = scale_;
  const Rect button = ok_button();
  // The default button's mark: a dark line all round.
  outline(target, button, k, dark, target.bounds());
  const Rect inner = inset(button, k);
  int shift = 0;
  if (pushed()) {
    outline(target, inner, k, shadow, target.bounds());
    shift = k;
  } else {
    bevel(target, inner, k, light, shadow);
  }
  const Renderer::Text label = renderer_->text(text_font, "OK");
  const int x = button.x + (button.w - label.width) / 2 + shift;
  const int y = button.y + (button.h - renderer_->line_height(text_font)) / 2 + shift;
  renderer_->draw_text(target, label, x, y, text_colour, inset(inner, k));
  // The focus mark: a dotted line inside the button, dots k pixels square.
  const Rect focus = inset(button, focus_inset * k);
  for (int y0 = focus.y; y0 < focus.y + focus.h; y0 += k) {
    for (int x0 = focus.x; x0 < focus.x + focus.w; x0 += k) {
      const bool on_edge = y0 == focus.y || x0 == focus.x || y0 + k >= focus.y + focus.h ||
                           x0 + k >= focus.x + focus.w;
      const bool dot = ((x0 - focus.x) / k + (y0 - focus.y) / k) % 2 == 0;
      if (on_edge && dot) fill(target, {x0, y0, k, k}, dark, focus);
    }
  }
}

Bitmap MessageBox::picture() {
  Bitmap bitmap(width(), height());
  draw(bitmap.view());
  return bitmap;
}

void MessageBox::key_down(Integer virtual_key, bool repeat) {
  if (repeat || !closes_on_key(virtual_key)) return;
  if (std::find(pressed_.begin(), pressed_.end(), virtual_key) == pressed_.end()) {
    pressed_.push_back(virtual_key);
  }
}

bool MessageBox::key_up(Integer virtual_key) {
  return std::find(pressed_.begin(), pressed_.end(), virtual_key) != pressed_.end();
}

bool MessageBox::pointer_pressed(int x, int y) {
  const bool was = pushed();
  over_ = ok_button().contains(x, y);
  held_ = over_;
  return pushed() != was;
}

bool MessageBox::pointer_moved(int x, int y) {
  const bool was = pushed();
  over_ = ok_button().contains(x, y);
  return pushed() != was;
}

bool MessageBox::pointer_released(int x, int y) {
  over_ = ok_button().contains(x, y);
  const bool click = held_ && over_;
  held_ = false;
  return click;
}

}  // namespace platform
