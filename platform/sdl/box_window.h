// The runtime's message box in a dialog window of its own, on SDL.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "platform/driver/driver.h"
#include "platform/render/face.h"

namespace platform {

// Gives the window the keyboard focus when the server shows it (it is viewable), and says
// whether it asked; a window that is not yet viewable (its frame not yet mapped) is left
// alone, to ask again when it is exposed.
bool take_focus(SDL_Window* window);

// Opens the box with the text, drawn with the faces of `faces`, over `owner` (null: centred on the
// screen) at the scale (or the largest below it at which the box fits on the screen, frame and
// all), its first frame drawn; the driver runs its modal loop (driver.h) and closing it destroys
// the window, and the box takes the focus once it is viewable. Its input is the box's own: Return,
// Space, Escape, the window manager's close, a click on OK, and the owner's window uncovered; every
// other key, the owner's included, goes nowhere. Throws PlatformError when no box can be shown (no
// window can be made or drawn, no font).
[[nodiscard]] std::unique_ptr<BoxView> open_box_window(FaceSource& faces, SDL_Window* owner,
                                                       const std::string& text, int scale);

}  // namespace platform
