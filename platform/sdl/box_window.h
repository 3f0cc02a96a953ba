// The runtime's message box in a dialog window of its own, on SDL.
#pragma once

#include <SDL.h>

#include <functional>
#include <string>

namespace platform {

// Shows the box with the text over `owner` (null: centred on the screen) at the scale (or the
// largest below it at which the box fits on the screen, frame and all), and
// runs a modal loop until the player closes it: Return, Space, Escape, the window manager's
// close, or a click on OK. Every other key, the owner's included, is dropped; the owner's
// window is redrawn through `redraw_owner` when it is uncovered. Returns false when no box
// can be shown (no window can be made, no font): the caller tells the player otherwise.
// Gives the window the keyboard focus when the server shows it (it is viewable), and says
// whether it asked; a window that is not yet viewable (its frame not yet mapped) is left
// alone, to ask again when it is exposed.
bool take_focus(SDL_Window* window);

[[nodiscard]] bool show_box_window(SDL_Window* owner, const std::string& text, int scale,
                                   const std::function<void()>& redraw_owner);

}  // namespace platform
