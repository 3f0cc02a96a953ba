// The page's glyphs for a message box (platform/web/font.cpp).
#pragma once

#include <string>

namespace platform {

// Takes the files of glyphs a box with this text needs at this scale, waiting for them: the
// box's own, and the file of every printable ASCII character when the text has a character
// the box's own file was not drawn for.
void take_box_glyphs(const std::string& text, int scale);

}  // namespace platform
