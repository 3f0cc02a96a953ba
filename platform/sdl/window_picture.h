// What the game's window shows at the size the window manager gives it: the form as the
// renderer draws it at the window's own size, and the board centred in a window of any other.
#pragma once

#include <memory>

#include "platform/core/form.h"
#include "platform/render/face.h"
#include "platform/render/image.h"
#include "platform/render/render.h"

namespace platform {

class WindowPicture {
 public:
  // What surrounds the board in a window larger than it.
  static constexpr Pixel surround = rgb(32, 32, 32);

  // `own` draws the window at its own size, the size the game asks for; it and `faces` must
  // outlive the picture.
  WindowPicture(FaceSource& faces, Renderer& own) : faces_(faces), own_(own) {}

  // Draws the whole target, a window of any size. At the window's own size that is the
  // form as `own` draws it. At another (a window manager that sizes every window to the
  // screen, or tiles it) it is the board at the largest whole scale that fits, 1 at least,
  // centred on the surround, its middle where even scale 1 does not fit.
  void draw(const Form& form, const BitmapView& target);

  // The scale the board was last drawn at: the window's own until drawn at another size.
  [[nodiscard]] int scale() const { return drawn_ != nullptr ? drawn_->scale() : own_.scale(); }

 private:
  // The renderer for the board in a target of that size.
  Renderer& fitting(const Form& form, int width, int height);

  FaceSource& faces_;
  Renderer& own_;
  std::unique_ptr<Renderer> other_;  // at a scale other than the window's own, once needed
  Renderer* drawn_ = nullptr;        // the one that drew last
};

}  // namespace platform
