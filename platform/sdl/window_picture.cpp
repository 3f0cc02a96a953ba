// What the game's window shows at the size the window manager gives it.
#include "platform/sdl/window_picture.h"

#include <algorithm>
#include <cstddef>

#include "platform/core/platform_error.h"
#include "platform/sdl/display.h"

namespace platform {

void WindowPicture::draw(const Form& form, const BitmapView& target) {
  if (target.width == own_.window_width(form) && target.height == own_.window_height(form)) {
    drawn_ = &own_;
    own_.draw(form, target);
    return;
  }
  Renderer& board = fitting(form, target.width, target.height);
  drawn_ = &board;
  const int width = board.window_width(form);
  const int height = board.window_height(form);
  const int x = (target.width - width) / 2;
  const int y = (target.height - height) / 2;
  fill(target, target.bounds(), surround);
  if (x >= 0 && y >= 0) {
    const BitmapView inside{&target.at(x, y), width, height, target.pitch};
    board.draw(form, inside);
    return;
  }
  // Narrower or lower than the board at scale 1: its middle, cut to the window.
  Bitmap whole(width, height);
  board.draw(form, whole.view());
  copy(target, whole, {0, 0, width, height}, x, y, target.bounds());
}

Renderer& WindowPicture::fitting(const Form& form, int width, int height) {
  const int unit_width = own_.window_width(form) / own_.scale();
  const int unit_height = own_.window_height(form) / own_.scale();
  const int scale = std::clamp(std::min(width / unit_width, height / unit_height), 1, max_scale);
  if (scale == own_.scale()) return own_;
  if (other_ == nullptr || other_->scale() != scale) {
    auto made = std::make_unique<Renderer>(faces_, scale);
    try {
      made->prepare(form);
    } catch (const PlatformError&) {
      return own_;  // no face at that size: the board at the window's own scale, centred
    }
    other_ = std::move(made);
  }
  return *other_;
}

}  // namespace platform
