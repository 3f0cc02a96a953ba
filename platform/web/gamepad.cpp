// The page's gamepads as the game's keys.
#include "platform/web/gamepad.h"

#include <array>
#include <cmath>
#include <vector>

// The page's side (gamepad.js): the oldest change the page has read from its pads, or -1.
// 0: a button (values: its index in the standard layout, 1 down or 0 up, the time); 1: the
// left stick (x, y, the time); 2: every pad has gone or the page was hidden (the time).
extern "C" int swivlet_pad_take(double* values);

namespace platform::web {

std::optional<PadButton> standard_button(int index) {
  // The Gamepad API's standard layout: 0 … 3 the face buttons bottom, right, left, top; 4, 5
  // the shoulders; 8 Back (Select, View); 12 … 15 the cross up, down, left, right.
  switch (index) {
    case 0:
      return PadButton::bottom;
    case 1:
      return PadButton::right_face;
    case 2:
      return PadButton::left_face;
    case 3:
      return PadButton::top;
    case 4:
      return PadButton::left_shoulder;
    case 5:
      return PadButton::right_shoulder;
    case 8:
      return PadButton::back;
    case 12:
      return PadButton::up;
    case 13:
      return PadButton::down;
    case 14:
      return PadButton::left;
    case 15:
      return PadButton::right;
    default:
      return std::nullopt;
  }
}

void PagePads::pull() {
  std::array<double, 3> values{};
  while (true) {
    const int kind = swivlet_pad_take(values.data());
    if (kind < 0) return;
    const auto at = static_cast<Milliseconds>(std::floor(values[2]));
    std::vector<Integer> codes;
    if (kind == 0) {
      if (const auto button = standard_button(static_cast<int>(values[0]))) {
        codes = mapper_.button(*button, values[1] != 0, at);
      }
    } else if (kind == 1) {
      x_ = static_cast<float>(values[0]);
      y_ = static_cast<float>(values[1]);
      codes = mapper_.stick(x_, y_, at);
    } else {
      mapper_.release_all();
      x_ = y_ = 0;
    }
    for (const Integer code : codes) keys_.push_back({code, at});
  }
}

std::optional<PagePads::Key> PagePads::take(Milliseconds now) {
  pull();
  if (keys_.empty()) {
    for (const Integer code : mapper_.advance(now)) keys_.push_back({code, now});
  }
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.erase(keys_.begin());
  return key;
}

int PagePads::timeout(int timeout, Milliseconds now) {
  pull();
  return keys_.empty() ? mapper_.timeout(timeout, now) : 0;
}

void PagePads::forget_held() {
  pull();
  keys_.clear();
  mapper_.forget_held();
}

}  // namespace platform::web
