// The board in words, for the page's screen-reader line.
#pragma once

#include <string>

#include "platform/form.h"

namespace platform::web {

// The board as a screen reader says it: the captions of the labels in the client area row by
// row (a row is the labels with the same Top, left to right), and where the frame (the
// form's shape) stands among them, by the rows and columns whose labels' top-left corners
// lie inside it: "Board: 4 1 3; 2 5 6; 7 8 9. Frame at the top left." Empty when the form
// shows no label.
[[nodiscard]] std::string board_text(const Form& form);

}  // namespace platform::web
