// The form runtime: event delivery, the timer scheduler and the services.
#include "platform/core/runtime.h"

#include <algorithm>

#include "platform/core/error.h"
#include "platform/core/say.h"

namespace platform {

Runtime::~Runtime() {
  if (form_ != nullptr) form_->attach(nullptr);
}

void Runtime::form_gone() {
  form_ = nullptr;
  schedule_.clear();
}

template <typename Handler>
void Runtime::deliver(Handler&& handler) {
  try {
    handler();
  } catch (const ProgramEnd&) {
    // end() has set the status; nothing after it runs.
  } catch (const RuntimeError& error) {
    fail(error.report());
  }
}

void Runtime::fail(const std::string& report) {
  if (ended_) return;
  say(report);
  ended_ = true;
  exit_status_ = error_status;
  message_box(report);
}

void Runtime::load(Form& form) {
  form_ = &form;
  form.attach(this);
  schedule_.clear();
  for (Timer* timer : form.timers()) schedule_.push_back({timer, std::nullopt});
  if (form.Load) deliver(form.Load);
  running_ = true;
  // One instant for every timer: read once, the clock cannot tick between two of them and
  // put one timer a millisecond out of phase with the others.
  started_ = services_.now();
  active(*started_);  // the window appears with its first frame
  if (ended_) return;
  key_arrival_ = started_;  // the timers count from the start, as from a key's arrival
  for (Slot& slot : schedule_) {
    if (slot.timer->Enabled()) schedule(slot);
  }
  key_arrival_.reset();
}

void Runtime::timer_switched(Timer& timer) {
  for (Slot& slot : schedule_) {
    if (slot.timer != &timer) continue;
    slot.due.reset();
    if (timer.Enabled()) schedule(slot);
  }
}

// Whatever the handler that made it, a visible change ends the quiet (beeps and boxes mark
// it themselves).
void Runtime::visible_change() {
  if (running_) active(services_.now());
}

void Runtime::schedule(Slot& slot) {
  if (!running_) return;  // timers start counting when Load has returned
  const Milliseconds spacing = std::max<Milliseconds>(slot.timer->Interval(), finest_spacing);
  // A timer enabled by a tick counts from that tick's due time, however late the loop
  // delivered it, so that timers keep the phase the game gives them: the end timer, enabled
  // by the solved check, falls due together with the check's next tick and, listed first,
  // comes before it. One enabled by a key counts from the key's arrival.
  const std::optional<Milliseconds> from = tick_due_ ? tick_due_ : key_arrival_;
  const Milliseconds start = from ? *from : services_.now();
  slot.due = start + spacing;
  // A timer that starts ends the quiet, so that its first ticks come on time: the solved
  // check, armed a second after the start, sees at once a board solved before it.
  active(start);
}

// An event stamped before ticks already delivered (the page stamps keys with the browser's
// time, which may lie before the last run of the timers) arrives after them: a handler never
// sees time run back, and a timer it starts ticks no earlier than what came before.
Milliseconds Runtime::in_order(Milliseconds arrival) const {
  return std::max(arrival, delivered_until_);
}

void Runtime::event_arrived(Milliseconds arrival) {
  if (ended_ || form_ == nullptr) return;
  arrival = in_order(arrival);
  run_due_timers(arrival);
  active(arrival);
}

std::optional<Milliseconds> Runtime::key_down(Integer key_code, Integer shift,
                                              Milliseconds arrival) {
  if (ended_ || modal_ || form_ == nullptr) return std::nullopt;
  arrival = in_order(arrival);
  event_arrived(arrival);
  if (ended_ || modal_ || form_ == nullptr || !form_->KeyDown) return std::nullopt;
  key_arrival_ = arrival;
  deliver([&] { form_->KeyDown(key_code, shift); });
  key_arrival_.reset();
  return arrival;
}

std::optional<Milliseconds> Runtime::due(const Timer& timer) const {
  for (const Slot& slot : schedule_) {
    if (slot.timer == &timer) return slot.due;
  }
  return std::nullopt;
}

// A tick may wait for its tolerance only when the form has been quiet for a second at its
// due time; input or a visible change since then has made it punctual again.
Milliseconds Runtime::deadline(const Slot& slot) const {
  const Milliseconds due = *slot.due;
  return due >= last_active_ + quiet_after ? due + std::max(slot.timer->Tolerance(), 0) : due;
}

std::optional<Milliseconds> Runtime::next_wake() const {
  if (ended_ || form_ == nullptr) return std::nullopt;
  std::optional<Milliseconds> next;
  for (const Slot& slot : schedule_) {
    if (!slot.due) continue;
    const Milliseconds wake = deadline(slot);
    if (!next || wake < *next) next = wake;
  }
  return next;
}

void Runtime::run_due_timers(Milliseconds until) {
  if (form_ == nullptr || ended_ || modal_) return;
  until = std::min(until, services_.now());
  delivered_until_ = std::max(delivered_until_, until);
  // Every tick is measured from its own due time: one due at most 5 minutes before `until`
  // is replayed, however long the loop was away (the process stopped, the machine busy), so
  // that the game's clock runs on through a stall; the score takes less than that to fall
  // from 5000 to its floor. The ticks due before are merged away: the timer's replay starts
  // at its first tick within those 5 minutes, in its old phase.
  for (Slot& slot : schedule_) {
    if (slot.due && until - *slot.due > merge_after) {
      const Milliseconds spacing = std::max<Milliseconds>(slot.timer->Interval(), finest_spacing);
      const Milliseconds behind = until - merge_after - *slot.due;
      *slot.due += spacing * ((behind + spacing - 1) / spacing);
    }
  }
  // Each round delivers the earliest due tick (ties: the timer added first), then moves that
  // timer on by one interval, so a late call replays every overdue tick in due order.
  while (!ended_ && !modal_ && form_ != nullptr) {
    Slot* next = nullptr;
    for (Slot& slot : schedule_) {
      if (slot.due && *slot.due <= until && (next == nullptr || *slot.due < *next->due)) {
        next = &slot;
      }
    }
    if (next == nullptr) return;
    Timer& timer = *next->timer;
    const Milliseconds spacing = std::max<Milliseconds>(timer.Interval(), finest_spacing);
    const Milliseconds due = *next->due;
    next->due = due + spacing;
    tick_due_ = due;
    if (timer.Tick) deliver(timer.Tick);
    tick_due_.reset();
  }
}

void Runtime::beep() {
  active(services_.now());
  services_.beep();
}

void Runtime::message_box(const std::string& text) {
  active(services_.now());
  modal_ = true;
  services_.show_message(text);
  modal_ = false;
  active(services_.now());
}

void Runtime::end() {
  ended_ = true;
  exit_status_ = 0;
  throw ProgramEnd{};
}

}  // namespace platform
