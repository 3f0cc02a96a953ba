// A gamepad as the game's keys: its buttons and its left stick turned into the keypad's codes
// and the game's other keys, the same on the desktop and in the page (Departure 3,
// docs/departures.md). The game itself never hears of a pad.
//
// The layout, by the buttons' places (a pad's makers print other letters on them):
//   cross and left stick  the frame up, down, left, right (keypad 8, 2, 4, 6: 104, 98, 100, 102)
//   bottom face button    turns clockwise (keypad 5: 101); in a message box, OK (Return: 13)
//   right face button     turns counterclockwise (keypad 7: 103)
//   left face button      the digits' next colour (F5: 116)
//   top face button       scrambles anew (F1: 112), only once held for hold_to_scramble
//   shoulder buttons      the previous and the next background picture (1 … 4: 49 … 52)
//   Back (Select, View)   quits (Esc: 27)
//
// A direction (the cross's, or the stick's once pushed past its dead zone) moves the frame
// once as it is pushed and, held, again after repeat_delay and every repeat_interval after
// that, as a held key repeats. Only the direction pushed last repeats. A turn is one press,
// one turn. The shoulders step from the picture the game shows, which the mapper follows
// from every key the game is sent, the keyboard's digits included.
//
// Pure: the port hands in the pad's changes and the time, and sends the codes the mapper
// gives back as key-downs. It asks for no clock and wakes nothing: a port calls advance()
// when next_due() says, and not at all while nothing is held.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "platform/core/types.h"

namespace platform {

// The buttons the game listens to, by their place on the pad.
enum class PadButton {
  up,
  down,
  left,
  right,
  bottom,
  right_face,
  left_face,
  top,
  left_shoulder,
  right_shoulder,
  back,
};
inline constexpr int pad_button_count = 11;

class PadMapper {
 public:
  // The stick counts as pushed once its larger axis passes push_threshold of its travel, and
  // as let go once that axis is back under release_threshold: a stick resting near the edge
  // of its dead zone does not push again and again.
  static constexpr float push_threshold = 0.5F;
  static constexpr float release_threshold = 0.3F;
  static constexpr Milliseconds repeat_delay = 500;
  static constexpr Milliseconds repeat_interval = 50;
  static constexpr Milliseconds hold_to_scramble = 1000;

  // A button went down or came up at `at` (the port's clock); the codes to send now.
  [[nodiscard]] std::vector<Integer> button(PadButton button, bool down, Milliseconds at);
  // The left stick is now at x, y (each -1 … 1; y grows downwards) at `at`; the codes to send.
  [[nodiscard]] std::vector<Integer> stick(float x, float y, Milliseconds at);
  // The codes that fall due by `now`: a held direction's repeats, a held top button's
  // scramble. Each code is due at its own time; the port sends them in order.
  [[nodiscard]] std::vector<Integer> advance(Milliseconds now);
  // When advance() has something to give next; none while nothing is held that would.
  [[nodiscard]] std::optional<Milliseconds> next_due() const;
  // A port's wait of `timeout` ms (-1: until an event) cut short, counted from `now`, to when
  // advance() has something to give next.
  [[nodiscard]] int timeout(int timeout, Milliseconds now) const;

  // A key the game has been sent (from the pad or the keyboard): the picture keys 1 … 4
  // tell the mapper which picture is shown.
  void sent(Integer code);
  [[nodiscard]] int picture() const { return picture_; }

  // The pad's input no longer goes to the game for a while (a message box has been open):
  // what is held now is held from before, and acts no more until it is let go (a button) or
  // back in the middle (the stick).
  void forget_held();
  // The pad has gone (unplugged): nothing of it is held any more.
  void release_all();

  // In a message box: the key code a button gives the box (OK is Return), 0 for a button
  // the box does not take.
  [[nodiscard]] static Integer box_key(PadButton button);

 private:
  // A direction held, from the cross or the stick: its code and the time of its next repeat.
  struct Held {
    Integer code = 0;
    Milliseconds next = 0;
  };
  enum class Source { cross, stick };

  [[nodiscard]] std::vector<Integer> push(Source source, Integer code, Milliseconds at);
  void let_go(Source source, Integer code);
  [[nodiscard]] Integer picture_key(int step);

  std::array<bool, pad_button_count> down_{};
  std::array<bool, pad_button_count> stale_{};  // held from before forget_held()
  Integer stick_code_ = 0;                      // the stick's direction while pushed
  bool stick_stale_ = false;                    // pushed from before forget_held()
  std::optional<Held> repeating_;               // the direction pushed last, while held
  Source repeating_source_ = Source::cross;
  std::optional<Milliseconds> scramble_at_;  // while the top button is held, before it acts
  int picture_ = 1;
};

}  // namespace platform
