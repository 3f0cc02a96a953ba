// The board in words, for the page's screen-reader line.
#include "platform/web/board.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace platform::web {

namespace {

// Which of the rows (or columns) 0 … count - 1 the frame holds, in a word: the first ones
// are the top (left), the last ones the bottom (right), all or the inner ones the middle.
std::string side(const std::vector<bool>& held, const char* first, const char* last) {
  const bool holds_first = !held.empty() && held.front();
  const bool holds_last = !held.empty() && held.back();
  if (holds_first && !holds_last) return first;
  if (holds_last && !holds_first) return last;
  return "middle";
}

bool inside(const Place& frame, Single left, Single top) {
  return left >= frame.Left && left < frame.Left + frame.Width && top >= frame.Top &&
         top < frame.Top + frame.Height;
}

}  // namespace

std::string board_text(const Form& form) {
  std::vector<const Label*> cells;
  const Shape* frame = nullptr;
  for (const Form::Control& control : form.controls()) {
    if (const auto* label = std::get_if<Label*>(&control)) {
      if (form.inside_client((*label)->place())) cells.push_back(*label);
    } else if (const auto* shape = std::get_if<Shape*>(&control)) {
      if (frame == nullptr && form.inside_client((*shape)->place())) frame = *shape;
    }
  }
  if (cells.empty()) return {};
  std::sort(cells.begin(), cells.end(), [](const Label* a, const Label* b) {
    if (a->place().Top != b->place().Top) return a->place().Top < b->place().Top;
    return a->place().Left < b->place().Left;
  });

  // The rows, and the columns as the distinct Lefts.
  std::vector<Single> tops;
  std::vector<Single> lefts;
  for (const Label* cell : cells) {
    if (tops.empty() || tops.back() != cell->place().Top) tops.push_back(cell->place().Top);
    lefts.push_back(cell->place().Left);
  }
  std::sort(lefts.begin(), lefts.end());
  lefts.erase(std::unique(lefts.begin(), lefts.end()), lefts.end());

  std::string text = "Board:";
  std::vector<bool> rows(tops.size(), false);
  std::vector<bool> columns(lefts.size(), false);
  bool framed = false;
  std::size_t row = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const Place& place = cells[i]->place();
    if (i > 0 && place.Top != cells[i - 1]->place().Top) {
      text += ';';
      ++row;
    }
    text += ' ';
    text += cells[i]->Caption();
    if (frame != nullptr && inside(frame->place(), place.Left, place.Top)) {
      rows[row] = true;
      const auto column = std::find(lefts.begin(), lefts.end(), place.Left) - lefts.begin();
      columns[static_cast<std::size_t>(column)] = true;
      framed = true;
    }
  }
  text += '.';
  if (framed) {
    const std::string vertical = side(rows, "top", "bottom");
    const std::string horizontal = side(columns, "left", "right");
    text += " Frame at the ";
    text += vertical == horizontal ? vertical : vertical + ' ' + horizontal;
    text += '.';
  }
  return text;
}

}  // namespace platform::web
