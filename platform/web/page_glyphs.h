// The page's glyphs for a message box (platform/web/font.cpp).
#pragma once

#include <string>

namespace platform {

// Takes the files of glyphs a box with this text needs at this scale, waiting for them: the
// box's own, and the file of every printable ASCII character when the text has a character
// the box's own file was not drawn for.
void take_box_glyphs(const std::string& text, int scale);

// Takes the box's own file of glyphs at this scale, waiting for it: whether the page has it.
[[nodiscard]] bool has_box_glyphs(int scale);

// The files of glyphs that could not be had (not served, or another build's) are asked for
// anew when next needed, not taken as missing for good.
void forget_failed_glyphs();

}  // namespace platform
