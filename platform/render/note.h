// A note beside the game's window: a few words the runtime shows for a moment, such as why
// the keypad does nothing. It is drawn as the boxes are, by the runtime itself, the same on
// every backend, and it has no button: it takes no keys and goes by itself.
//
// The look is a tooltip's: dark text in the box's face (DejaVu Sans, 9 pt) on the pale
// info colour, in a one-pixel dark frame, the text wrapped at word boundaries to at most 480
// pixels. The layout is made in 96-dpi pixels and scaled by an integer scale k, so every
// length at scale k is exactly k times as long; the text is rendered at k times its size.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/form.h"
#include "platform/render/image.h"
#include "platform/render/render.h"

namespace platform {

class Note {
 public:
  // The words the game says when a keypad key comes with Num Lock off: the page's hint too.
  static constexpr const char* num_lock_off =
      "Num Lock is off: press Num Lock so the keypad sends its digits.";
  // The longest a line of text may be, in 96-dpi pixels.
  static constexpr int wrap_width = 480;

  // The fonts a note draws with (those of a box's text): a backend has them looked up
  // before the game starts.
  [[nodiscard]] static std::vector<Font> fonts();

  // Lays the text out with the faces of `faces` (which must outlive the note). Throws
  // PlatformError when no font is usable.
  Note(FaceSource& faces, const std::string& text, int scale);
  ~Note();
  Note(const Note&) = delete;
  Note& operator=(const Note&) = delete;

  [[nodiscard]] int scale() const { return scale_; }
  // The whole note in pixels at its scale.
  [[nodiscard]] int width() const { return width_ * scale_; }
  [[nodiscard]] int height() const { return height_ * scale_; }
  // The text's lines as wrapped, top to bottom.
  [[nodiscard]] const std::vector<std::string>& lines() const { return lines_; }

  // Draws the whole note into target, which must be width() × height().
  void draw(const BitmapView& target);
  // The note drawn into a bitmap of its own.
  [[nodiscard]] Bitmap picture();

 private:
  int scale_;
  std::unique_ptr<Renderer> renderer_;  // at the note's scale
  std::vector<std::string> lines_;
  int line_pitch_ = 0;  // 96-dpi pixels from one line's top to the next
  // In 96-dpi pixels.
  int width_ = 0, height_ = 0;
};

}  // namespace platform
