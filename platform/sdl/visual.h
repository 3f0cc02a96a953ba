// The X visual the window is drawn on: one with true colour, and the window's pixels shown on
// it when SDL has no window surface in the renderer's own format.
#pragma once

#include <SDL.h>

#include <memory>

#include "platform/image.h"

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

}  // namespace platform
