// A gamepad's buttons and stick as the game's key codes.
#include "platform/core/gamepad.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <utility>

namespace platform {

namespace {

// The codes the game knows (the keypad's with Num Lock on, F1, F5, Esc, the main row's digits).
constexpr Integer keypad_up = 104, keypad_down = 98, keypad_left = 100, keypad_right = 102;
constexpr Integer keypad_5 = 101, keypad_7 = 103;
constexpr Integer f1 = 112, f5 = 116, escape = 27, return_key = 13;
constexpr Integer digit_0 = 48;
constexpr int pictures = 4;

constexpr std::size_t index(PadButton button) {
  return static_cast<std::size_t>(button);
}

// The code of a direction of the cross; 0 for a button that is none.
constexpr Integer cross_code(PadButton button) {
  switch (button) {
    case PadButton::up:
      return keypad_up;
    case PadButton::down:
      return keypad_down;
    case PadButton::left:
      return keypad_left;
    case PadButton::right:
      return keypad_right;
    default:
      return 0;
  }
}

}  // namespace

std::vector<Integer> PadMapper::push(Source source, Integer code, Milliseconds at) {
  repeating_ = Held{code, at + repeat_delay};
  repeating_source_ = source;
  sent(code);
  return {code};
}

void PadMapper::let_go(Source source, Integer code) {
  if (repeating_ && repeating_source_ == source && repeating_->code == code) repeating_.reset();
}

Integer PadMapper::picture_key(int step) {
  const int next = (picture_ - 1 + step + pictures) % pictures + 1;
  const auto code = static_cast<Integer>(digit_0 + next);
  sent(code);
  return code;
}

// Departure 3 (docs/departures.md): the pad sends the codes of the game's keys.
std::vector<Integer> PadMapper::button(PadButton button, bool down, Milliseconds at) {
  const std::size_t i = index(button);
  // Held from before a box: its release went to the box or comes now, and ends it; a press
  // after the box is a press of its own.
  const bool stale = std::exchange(stale_.at(i), false);
  if (stale && !down) {
    down_.at(i) = false;
    return {};
  }
  if (!stale && down_.at(i) == down) return {};  // no change: a repeated report
  down_.at(i) = down;
  const Integer cross = cross_code(button);
  if (!down) {
    if (cross != 0) let_go(Source::cross, cross);
    if (button == PadButton::top) scramble_at_.reset();  // a slip: the score stays
    return {};
  }
  if (cross != 0) return push(Source::cross, cross, at);
  Integer code = 0;
  switch (button) {
    case PadButton::bottom:
      code = keypad_5;
      break;
    case PadButton::right_face:
      code = keypad_7;
      break;
    case PadButton::left_face:
      code = f5;
      break;
    case PadButton::back:
      code = escape;
      break;
    case PadButton::left_shoulder:
      return {picture_key(-1)};
    case PadButton::right_shoulder:
      return {picture_key(1)};
    case PadButton::top:
      scramble_at_ = at + hold_to_scramble;
      return {};
    default:
      return {};
  }
  sent(code);
  return {code};
}

std::vector<Integer> PadMapper::stick(float x, float y, Milliseconds at) {
  const float reach = std::max(std::fabs(x), std::fabs(y));
  Integer wanted = 0;
  if (reach >= push_threshold) {
    wanted = std::fabs(x) > std::fabs(y) ? (x > 0 ? keypad_right : keypad_left)
                                         : (y > 0 ? keypad_down : keypad_up);
  }
  if (stick_code_ != 0 && reach < release_threshold) {
    let_go(Source::stick, stick_code_);
    stick_code_ = 0;
    stick_stale_ = false;
    return {};
  }
  // Pushed from before a box: nothing until the stick is back in the middle.
  if (stick_stale_ || wanted == 0 || wanted == stick_code_) return {};
  // Pushed, or turned to another direction without coming back: a push of its own.
  if (stick_code_ != 0) let_go(Source::stick, stick_code_);
  stick_code_ = wanted;
  return push(Source::stick, wanted, at);
}

std::vector<Integer> PadMapper::advance(Milliseconds now) {
  std::vector<Integer> codes;
  while (true) {
    const bool repeat_due = repeating_ && repeating_->next <= now;
    const bool scramble_due = scramble_at_ && *scramble_at_ <= now;
    if (!repeat_due && !scramble_due) break;
    if (scramble_due && (!repeat_due || *scramble_at_ <= repeating_->next)) {
      scramble_at_.reset();  // once a hold: the button must come up before it scrambles again
      sent(f1);
      codes.push_back(f1);
      continue;
    }
    codes.push_back(repeating_->code);
    // A port that woke late sends one repeat, not the ones it slept through: a held key's
    // repeats do not pile up either.
    repeating_->next = std::max(repeating_->next + repeat_interval, now + 1);
  }
  return codes;
}

std::optional<Milliseconds> PadMapper::next_due() const {
  std::optional<Milliseconds> due = scramble_at_;
  if (repeating_) due = due ? std::min(*due, repeating_->next) : repeating_->next;
  return due;
}

int PadMapper::timeout(int timeout, Milliseconds now) const {
  const auto due = next_due();
  if (!due) return timeout;
  const auto until = static_cast<int>(std::clamp<Milliseconds>(*due - now, 0, INT_MAX));
  return timeout < 0 ? until : std::min(timeout, until);
}

void PadMapper::sent(Integer code) {
  if (code > digit_0 && code <= digit_0 + pictures) picture_ = code - digit_0;
}

void PadMapper::forget_held() {
  for (std::size_t i = 0; i < down_.size(); ++i) stale_.at(i) = down_.at(i);
  stick_stale_ = stick_code_ != 0;
  repeating_.reset();
  scramble_at_.reset();
}

void PadMapper::release_all() {
  down_ = {};
  stale_ = {};
  stick_code_ = 0;
  stick_stale_ = false;
  repeating_.reset();
  scramble_at_.reset();
}

Integer PadMapper::box_key(PadButton button) {
  return button == PadButton::bottom ? return_key : Integer{0};
}

}  // namespace platform
