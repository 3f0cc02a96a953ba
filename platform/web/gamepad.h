// The page's gamepads: what the page reads from the browser's Gamepad API (gamepad.js) made
// the game's keys by the mapping every port shares (platform/core/gamepad.h).
#pragma once

#include <deque>
#include <optional>

#include "platform/core/gamepad.h"
#include "platform/core/types.h"

namespace platform::web {

// The pad's button at an index of the Gamepad API's standard layout; none for the buttons
// the game does not use.
[[nodiscard]] std::optional<PadButton> standard_button(int index);

class PagePads {
 public:
  struct Key {
    Integer code;
    Milliseconds arrival;
  };
  // The next key of a pad for the game, queued or due by `now`.
  [[nodiscard]] std::optional<Key> take(Milliseconds now);
  // How long the page may wait before the next step: `timeout` (-1: until the next input), or
  // less when a pad's key waits or a held button falls due.
  [[nodiscard]] int timeout(int timeout, Milliseconds now);
  // A key the game got from the keyboard (the picture keys tell which picture is shown).
  void sent(Integer code) { mapper_.sent(code); }
  // A box has been open: what is held now is held from before.
  void forget_held();

 private:
  void pull();  // what the page has read from its pads since

  PadMapper mapper_;
  std::deque<Key> keys_;
  float x_ = 0, y_ = 0;  // the left stick
};

}  // namespace platform::web
