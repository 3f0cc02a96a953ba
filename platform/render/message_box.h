// The runtime's message box: its layout, its look and its rules for keys and the pointer,
// the same on every backend. A backend gives it a window (or a part of a page) of its size,
// hands it the pixels to draw into, passes on keys and clicks, and closes it when told.
//
// The look is a desktop dialog: the button-face colour, dark text in a plain sans-serif face
// (DejaVu Sans, 9 pt, from the backend's face source), wrapped at word boundaries to at most
// 360 pixels and centred as a block, and one OK button below it, marked as the default and
// focused. The layout is made in 96-dpi pixels and scaled by the window's integer scale k,
// so every length at scale k is exactly k times as long; the text is rendered at k times its
// size, not enlarged. Where no window manager draws a title bar, the box draws its own title
// line ("Swivlet") and frame.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/form.h"
#include "platform/core/types.h"
#include "platform/render/image.h"
#include "platform/render/render.h"

namespace platform {

// A text laid out as a box lays out its words, in `font` at 96 dpi: in lines no wider than
// `limit` 96-dpi pixels, broken at spaces, a word longer than a line broken where it must, a
// line break in the text always breaking. A note beside the window (note.h) lays out its
// words the same way.
struct TextLines {
  std::vector<std::string> lines;  // top to bottom
  int pitch = 0;                   // 96-dpi pixels from one line's top to the next
  int width = 0;                   // the widest line's, in 96-dpi pixels
  [[nodiscard]] int height() const { return pitch * static_cast<int>(lines.size()); }
};
// Throws PlatformError when no font is usable.
[[nodiscard]] TextLines lay_out_text(FaceSource& faces, const Font& font, const std::string& text,
                                     int limit);

class MessageBox {
 public:
  static constexpr const char* title = "Swivlet";
  // The longest a line of text may be, in 96-dpi pixels.
  static constexpr int wrap_width = 360;

  // The fonts every box draws with: a backend has them looked up before the game starts.
  [[nodiscard]] static std::vector<Font> fonts();

  // Lays the text out with the faces of `faces` (which must outlive the box). `titled`: draw
  // a title line and a frame of its own. Throws PlatformError when no font is usable.
  MessageBox(FaceSource& faces, const std::string& text, int scale, bool titled);
  ~MessageBox();
  MessageBox(const MessageBox&) = delete;
  MessageBox& operator=(const MessageBox&) = delete;

  // The scale a box takes, on every backend: the largest at or below `most` (the window's)
  // at which a box `unit_width` × `unit_height` pixels at scale 1 lies wholly in a room
  // `room_width` × `room_height` pixels (the screen less a window manager's frame, the
  // page's view less a margin); 1 when even that does not fit, and the backend lets the
  // player reach the rest.
  [[nodiscard]] static constexpr int fitting_scale(int unit_width, int unit_height, int room_width,
                                                   int room_height, int most) {
    most = std::max(most, 1);
    if (unit_width <= 0 || unit_height <= 0) return most;
    return std::clamp(std::min(room_width / unit_width, room_height / unit_height), 1, most);
  }

  [[nodiscard]] int scale() const { return scale_; }
  // The same box, laid out as it is, at another scale (the view it is shown in has changed
  // size); its keys and the pointer's button keep their state.
  void rescale(int scale);
  // The whole box in pixels at its scale.
  [[nodiscard]] int width() const { return width_ * scale_; }
  [[nodiscard]] int height() const { return height_ * scale_; }
  // The text's lines as wrapped, top to bottom.
  [[nodiscard]] const std::vector<std::string>& lines() const { return lines_; }
  // Where things lie, in pixels at the box's scale from its top-left corner.
  [[nodiscard]] Rect text_block() const { return scaled(text_block_); }
  [[nodiscard]] Rect ok_button() const { return scaled(button_); }
  [[nodiscard]] Rect title_line() const { return scaled(title_line_); }  // empty: untitled

  // Draws the whole box into target, which must be width() × height().
  void draw(const BitmapView& target);
  // The box drawn into a bitmap of its own.
  [[nodiscard]] Bitmap picture();

  // Keys, as Windows virtual-key codes: Return, Space and Escape close the box; every other
  // key is swallowed and goes nowhere.
  [[nodiscard]] static constexpr bool closes_on_key(Integer virtual_key) {
    constexpr Integer return_key = 13, space = 32, escape = 27;
    return virtual_key == return_key || virtual_key == space || virtual_key == escape;
  }
  // A key pressed and released while the box is open. The box closes when a closing key comes
  // up whose first press came while it was open: the release of the key that closed the box
  // before, or of one held down when it opened, closes nothing. `repeat`: the press is the
  // keyboard's auto-repeat of a key held down, not a press of its own; it is ignored, so a key
  // held from before the box opened stays a key of before however long it repeats.
  void key_down(Integer virtual_key, bool repeat);
  [[nodiscard]] bool key_up(Integer virtual_key);
  // The pointer's primary button, at pixels from the box's top-left corner. The box closes
  // when the button is pressed and released inside OK; while held the button looks pushed in
  // when the pointer is over it. Each returns whether the box's look changed.
  bool pointer_pressed(int x, int y);
  bool pointer_moved(int x, int y);
  // Released: true when the click closes the box (the look is then left as it was).
  [[nodiscard]] bool pointer_released(int x, int y);
  [[nodiscard]] bool pushed() const { return held_ && over_; }

 private:
  [[nodiscard]] Rect scaled(const Rect& r) const {
    return {r.x * scale_, r.y * scale_, r.w * scale_, r.h * scale_};
  }
  void draw_frame(const BitmapView& target);
  void draw_button(const BitmapView& target);

  FaceSource* faces_;
  int scale_;
  std::unique_ptr<Renderer> renderer_;  // at the box's scale
  std::vector<std::string> lines_;
  int line_pitch_ = 0;  // 96-dpi pixels from one line's top to the next
  // In 96-dpi pixels.
  int width_ = 0, height_ = 0;
  Rect text_block_, button_, title_line_;
  std::vector<Integer> pressed_;  // the closing keys first pressed while the box was open
  bool held_ = false;             // the pointer's button went down on OK and is not yet released
  bool over_ = false;             // the pointer is over OK
};

}  // namespace platform
