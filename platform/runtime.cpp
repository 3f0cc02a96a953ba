// The form runtime: event delivery, the timer scheduler and the services.
#include "platform/runtime.h"

#include <algorithm>
#include <cstdio>

#include "platform/error.h"

namespace platform {

Runtime::~Runtime() {
  if (form_ != nullptr) form_->runtime_ = nullptr;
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
  std::fprintf(stderr, "swivlet: %s\n", report.c_str());
  ended_ = true;
  exit_status_ = error_status;
  message_box(report);
}

void Runtime::load(Form& form) {
  form_ = &form;
  form.runtime_ = this;
  if (form.Load) deliver(form.Load);
  running_ = true;
  active(backend_.now());  // the window appears with its first frame
  if (ended_) return;
  for (Timer* timer : form.timers_) {
    if (timer->enabled_) schedule(*timer);
  }
}

void Runtime::schedule(Timer& timer) {
  if (!running_) return;  // timers start counting when Load has returned
  const Milliseconds spacing = std::max<Milliseconds>(timer.interval_, finest_spacing);
  // A timer enabled by a tick counts from that tick's due time, however late the loop
  // delivered it, so that timers keep the phase the game gives them: the end timer, enabled
  // by the solved check, falls due together with the check's next tick and, listed first,
  // comes before it. One enabled by a key counts from the key's arrival.
  const std::optional<Milliseconds> from = tick_due_ ? tick_due_ : key_arrival_;
  const Milliseconds start = from ? *from : backend_.now();
  timer.due_ = start + spacing;
  // A timer that starts ends the quiet, so that its first ticks come on time: the solved
  // check, armed a second after the start, sees at once a board solved before it.
  active(start);
}

void Runtime::event_arrived(Milliseconds arrival) {
  if (ended_ || form_ == nullptr) return;
  run_due_timers(arrival);
  active(arrival);
}

void Runtime::key_down(Integer key_code, Integer shift, Milliseconds arrival) {
  if (ended_ || modal_ || form_ == nullptr) return;
  event_arrived(arrival);
  if (ended_ || modal_ || form_ == nullptr || !form_->KeyDown) return;
  key_arrival_ = arrival;
  deliver([&] { form_->KeyDown(key_code, shift); });
  key_arrival_.reset();
}

std::optional<Milliseconds> Runtime::next_due() const {
  if (ended_ || form_ == nullptr) return std::nullopt;
  std::optional<Milliseconds> next;
  for (const Timer* timer : form_->timers_) {
    if (timer->due_ && (!next || *timer->due_ < *next)) next = timer->due_;
  }
  return next;
}

// A tick may wait for its tolerance only when the form has been quiet for a second at its
// due time; input or a visible change since then has made it punctual again.
Milliseconds Runtime::deadline(const Timer& timer) const {
  const Milliseconds due = *timer.due_;
  return due >= last_active_ + quiet_after ? due + std::max(timer.tolerance_, 0) : due;
}

std::optional<Milliseconds> Runtime::next_wake() const {
  if (ended_ || form_ == nullptr) return std::nullopt;
  std::optional<Milliseconds> next;
  for (const Timer* timer : form_->timers_) {
    if (!timer->due_) continue;
    const Milliseconds wake = deadline(*timer);
    if (!next || wake < *next) next = wake;
  }
  return next;
}

void Runtime::run_due_timers(Milliseconds until) {
  if (form_ == nullptr || ended_ || modal_) return;
  until = std::min(until, backend_.now());
  // Every tick is measured from its own due time: one due at most 5 minutes before `until`
  // is replayed, however long the loop was away (the process stopped, the machine busy), so
  // that the game's clock runs on through a stall; the score takes less than that to fall
  // from 5000 to its floor. The ticks due before are merged away: the timer's replay starts
  // at its first tick within those 5 minutes, in its old phase.
  for (Timer* timer : form_->timers_) {
    if (timer->due_ && until - *timer->due_ > merge_after) {
      const Milliseconds spacing = std::max<Milliseconds>(timer->interval_, finest_spacing);
      const Milliseconds behind = until - merge_after - *timer->due_;
      *timer->due_ += spacing * ((behind + spacing - 1) / spacing);
    }
  }
  // Each round delivers the earliest due tick (ties: the timer added first), then moves that
  // timer on by one interval, so a late call replays every overdue tick in due order.
  while (!ended_ && !modal_ && form_ != nullptr) {
    Timer* next = nullptr;
    for (Timer* timer : form_->timers_) {
      if (timer->due_ && *timer->due_ <= until && (next == nullptr || *timer->due_ < *next->due_)) {
        next = timer;
      }
    }
    if (next == nullptr) return;
    const Milliseconds spacing = std::max<Milliseconds>(next->interval_, finest_spacing);
    const Milliseconds due = *next->due_;
    next->due_ = due + spacing;
    tick_due_ = due;
    if (next->Tick) deliver(next->Tick);
    tick_due_.reset();
    // A tick that changed what the player sees ends the quiet (beeps and boxes mark it
    // themselves).
    if (form_ != nullptr && form_->repaint_) active(backend_.now());
  }
}

void Runtime::beep() {
  active(backend_.now());
  backend_.beep();
}

void Runtime::message_box(const std::string& text) {
  active(backend_.now());
  modal_ = true;
  backend_.show_message(text);
  modal_ = false;
  active(backend_.now());
}

void Runtime::end() {
  ended_ = true;
  exit_status_ = 0;
  throw ProgramEnd{};
}

}  // namespace platform
