// The X visual the window is drawn on: one with true colour, and the window's pixels shown on
// it when SDL has no window surface in the renderer's own format.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/render/image.h"

using Display = struct _XDisplay;

namespace platform {

// Before SDL makes the window: when the screen's default visual has no true colour (an
// 8-bit pseudo-colour screen), asks SDL for the deepest true-colour visual of the screen
// instead. Throws PlatformError when the screen has none.
void choose_true_colour_visual(Display* display);

// Shows the renderer's pixels on an X window whose visual SDL has no window surface for, or
// one in another format (8-bit, 15-, 16- and 30-bit true colour): each pixel converted to
// the visual's own channels, rounded to the nearest, and put with XPutImage.
class VisualPresenter {
 public:
  // Nothing when the window is not an X11 window with a true- or direct-colour visual.
  [[nodiscard]] static std::unique_ptr<VisualPresenter> open(SDL_Window* window);
  ~VisualPresenter();
  VisualPresenter(const VisualPresenter&) = delete;
  VisualPresenter& operator=(const VisualPresenter&) = delete;

  // The whole window, from a bitmap of the window's size.
  void show(const Bitmap& pixels);

 private:
  struct State;
  explicit VisualPresenter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Where a window's pixels are drawn: straight into SDL's window surface, no copy, when its
// format is the bitmaps' own 0xAARRGGBB (ARGB8888 or XRGB8888: X11's 24- and 32-bit visuals);
// else into a bitmap of the game's own, converted to the window's visual (VisualPresenter).
// The game's window and the message box draw through one each.
class WindowCanvas {
 public:
  // For a window of `width` × `height` pixels; what it cannot draw on is told by `usable`.
  WindowCanvas(SDL_Window* window, int width, int height);

  // Whether anything can be drawn on the window; when not, why.
  [[nodiscard]] bool usable() const { return converted_ != nullptr || direct_; }
  [[nodiscard]] const std::string& why_not() const { return why_not_; }

  // The window is now `width` × `height` pixels (a window manager gave it another size).
  void resize(int width, int height);

  // Has `draw` draw the whole window and shows it; false when nothing could be drawn.
  bool paint(const std::function<void(const BitmapView&)>& draw);

 private:
  SDL_Window* window_;
  int width_;
  int height_;
  bool direct_ = false;
  std::string why_not_;
  std::unique_ptr<VisualPresenter> converted_;  // only where SDL's surface is not used
  Bitmap frame_;                                // what converted_ shows
};

}  // namespace platform
