// Drawing a form into pixels: the whole window, border included, at an integer scale.
//
// The same renderer serves the real window and the headless backend, so every pixel the
// player sees can be tested without a display. Back to front:
//   1. the client area filled with the form's BackColor;
//   2. the form's Picture at its own size from the top-left, cut off at the client's edges;
//   3. the visible controls in stacking order from back to front: labels as their glyphs
//      only (transparent) or on their BackColor (opaque), drawn from the box's top-left and
//      clipped to the box; shapes as a one-pixel outline; visible image holders;
//   4. the one-pixel border around the client area.
// Twips become pixels as scale × round(twips / 15), halves up: Top 340 (22⅔ px) lands on 23.
// At scale k every length is k times as long: pictures are enlarged by nearest neighbour,
// text is rendered at k times its pixel size, lines are k pixels wide.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/form.h"
#include "platform/render/face.h"
#include "platform/render/image.h"

namespace platform {

class Renderer {
 public:
  // Draws text with the faces of `faces`, which must outlive the renderer.
  explicit Renderer(FaceSource& faces, int scale = 1);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  [[nodiscard]] int scale() const { return scale_; }
  // The window's size in pixels: the client area plus the border on every side.
  [[nodiscard]] int window_width(const Form& form) const;
  [[nodiscard]] int window_height(const Form& form) const;

  // Opens the fonts of the form's visible labels now: throws PlatformError when one is not
  // usable, so that a missing font ends the program before its window appears.
  void prepare(const Form& form);
  // The fonts prepare() opens, for a face source that looks them up ahead.
  [[nodiscard]] static std::vector<Font> fonts(const Form& form);

  // Draws the whole window into target, which must be window_width × window_height. Every
  // pixel of the target is written, and made opaque. Only the pictures this frame shows stay
  // decoded afterwards.
  void draw(const Form& form, const BitmapView& target);
  // How many decoded pictures the renderer holds.
  [[nodiscard]] std::size_t pictures_held() const { return pictures_.size(); }

  // The colour the player sees for a colour value (opaque); system colours resolve to fixed
  // ones.
  [[nodiscard]] static Pixel resolve(Colour colour);

  // One line of text as the labels draw it: its glyphs' coverage (0 … 255, rows packed),
  // laid out from the top-left of the line's box at the renderer's scale. Opens the font
  // (throws PlatformError when none is usable).
  struct Text {
    int width = 0;   // pixels of ink and advance; 0 for a line with nothing to show
    int height = 0;  // pixels: at least the font's line height
    std::vector<std::uint8_t> coverage;
  };
  [[nodiscard]] Text text(const Font& font, const std::string& line);
  // The font's line height in pixels at the renderer's scale.
  [[nodiscard]] int line_height(const Font& font);
  // A line of text in `ink` with its box's top-left at (x, y), clipped.
  void draw_text(const BitmapView& target, const Text& text, int x, int y, Pixel ink,
                 const Rect& clip);

 private:
  using FontKey = std::tuple<std::string, int, bool>;
  [[nodiscard]] int px(Single twips) const;
  Face& font(const Font& font);
  const Bitmap& picture(const Picture& picture);
  void draw_label(const Form& form, const Label& label, const BitmapView& target);
  void draw_shape(const Form& form, const Shape& shape, const BitmapView& target);
  void draw_image(const Form& form, const Image& image, const BitmapView& target);
  [[nodiscard]] Rect client_rect(const Form& form) const;
  [[nodiscard]] Rect box(const Form& form, const Place& place) const;

  FaceSource& faces_;
  int scale_;
  std::map<FontKey, std::unique_ptr<Face>> fonts_;
  std::map<const std::uint8_t*, Bitmap> pictures_;  // decoded and scaled, by file
  std::vector<const std::uint8_t*> drawn_;          // the files the frame being drawn shows
};

}  // namespace platform
