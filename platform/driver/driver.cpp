// The driver: the runtime's loop and the message box's modal routine, for every port.
#include "platform/driver/driver.h"

#include <algorithm>
#include <climits>

#include "platform/core/platform_error.h"
#include "platform/core/say.h"

namespace platform {

void Driver::load(Form& form) {
  runtime_.load(form);
  note_end();
  if (runtime_.ended()) return;
  port_.open_window();
  (void)form.take_repaint();  // the first frame shows everything
  port_.present();
}

int Driver::timeout() {
  const auto wake = runtime_.next_wake();
  if (!wake) return -1;
  return static_cast<int>(std::clamp<Milliseconds>(*wake - port_.now(), 0, INT_MAX));
}

int Driver::run(Form& form) {
  load(form);
  while (!runtime_.ended()) {
    port_.wait(timeout());
    step();
  }
  return runtime_.exit_status();
}

void Driver::step() {
  while (!runtime_.ended()) {
    const auto input = port_.take();
    if (!input) break;
    handle(*input);
    port_.handled(*input);
  }
  runtime_.run_due_timers(port_.now());
  note_end();
  Form* form = runtime_.form();
  if (form != nullptr && form->take_repaint()) port_.present();
}

Milliseconds Driver::since_start(Milliseconds at) const {
  return std::max<Milliseconds>(at - runtime_.started().value_or(at), 0);
}

// The end goes into the recording once, when the loop first sees that the program has ended.
void Driver::note_end() {
  if (recording_ == nullptr || end_recorded_ || !runtime_.ended()) return;
  end_recorded_ = true;
  Milliseconds last = 0;
  if (!recording_->events.empty()) last = recording_->events.back().at;
  // A game closed had its ticks up to the close's arrival; one that ended itself, up to
  // its end.
  recording_->end = std::max(since_start(closed_ ? closed_at_ : port_.now()), last);
  recording_->ending = closed_ ? replay::Ending::closed : replay::Ending::game;
  recording_->status = runtime_.exit_status();
}

// Every input first has the runtime deliver the ticks due before it arrived.
void Driver::handle(const Input& input) {
  switch (input.kind) {
    case Input::Kind::key_down:
      if (input.key != 0) {
        // A key that opens a box (Esc) records the box's closing while it runs: the key
        // goes before it.
        const std::size_t before = recording_ != nullptr ? recording_->events.size() : 0;
        const auto received = runtime_.key_down(input.key, input.shift, input.arrival);
        if (received && recording_ != nullptr && !end_recorded_) {
          const auto at = recording_->events.begin() + static_cast<std::ptrdiff_t>(before);
          const Milliseconds last = before > 0 ? recording_->events[before - 1].at : 0;
          recording_->events.insert(at, {.kind = replay::Event::Kind::key,
                                         .at = std::max(since_start(*received), last),
                                         .code = input.key,
                                         .shift = input.shift});
        }
      } else {
        runtime_.event_arrived(input.arrival);  // input all the same: the timers wake up
      }
      break;
    case Input::Kind::close:
      runtime_.event_arrived(input.arrival);
      if (!runtime_.ended()) {
        closed_ = true;
        closed_at_ = runtime_.in_order(input.arrival);
      }
      runtime_.close();
      break;
    case Input::Kind::exposed:
      runtime_.event_arrived(input.arrival);
      if (!runtime_.ended()) port_.present();
      break;
    default:
      runtime_.event_arrived(input.arrival);
      break;
  }
}

void Driver::show_message(const std::string& text) {
  // The box stands over the window as the handlers have left it so far: the ticks before the
  // one that opens it may have changed the window in the same turn of the loop (the solved
  // digits' new colour is on the screen under the score's box).
  Form* form = runtime_.form();
  if (form != nullptr && form->take_repaint()) port_.present();
  std::unique_ptr<BoxView> view;
  try {
    view = port_.open_box(text);
  } catch (const PlatformError&) {
    view.reset();
  }
  if (view) {
    run_box(*view, text);
    view.reset();
    if (recording_ != nullptr && !end_recorded_) {
      Milliseconds at = since_start(port_.now());
      if (!recording_->events.empty()) at = std::max(at, recording_->events.back().at);
      recording_->events.push_back({.kind = replay::Event::Kind::box, .at = at});
    }
  } else {
    say(text);  // no box can be shown (the display is gone): the text still reaches the player
  }
  // Keys typed while the box was open are not meant for the game.
  port_.drop_keys();
}

// The box's modal loop: until the player closes it, by its rules (message_box.h). Nothing
// else runs meanwhile: no tick, and no key reaches the game.
void Driver::run_box(BoxView& view, const std::string& text) {
  MessageBox* box = view.rules();
  while (true) {
    const auto input = view.next();
    if (!input) return;  // the queue is gone: nothing waits
    bool changed = false;
    switch (input->kind) {
      case Input::Kind::key_down:
        if (box != nullptr) box->key_down(input->key, input->repeat);
        break;
      case Input::Kind::key_up:
        if (box != nullptr && box->key_up(input->key)) return;
        break;
      case Input::Kind::pointer_pressed:
        changed = box != nullptr && box->pointer_pressed(input->x, input->y);
        break;
      case Input::Kind::pointer_moved:
        changed = box != nullptr && box->pointer_moved(input->x, input->y);
        break;
      case Input::Kind::pointer_released:
        if (box != nullptr && box->pointer_released(input->x, input->y)) return;
        changed = true;
        break;
      case Input::Kind::exposed:
        changed = true;
        break;
      case Input::Kind::owner_exposed:
        port_.present();
        break;
      case Input::Kind::close:
        return;
      default:
        break;
    }
    // A box that can no longer be drawn would be a modal loop the player cannot see.
    if (changed && !view.paint()) {
      say(text);
      return;
    }
  }
}

}  // namespace platform
