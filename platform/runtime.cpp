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
  // comes before it.
  timer.due_ = (tick_due_ ? *tick_due_ : backend_.now()) + spacing;
}

void Runtime::key_down(Integer key_code, Integer shift) {
  if (ended_ || modal_ || form_ == nullptr || !form_->KeyDown) return;
  deliver([&] { form_->KeyDown(key_code, shift); });
}

std::optional<Milliseconds> Runtime::next_due() const {
  if (ended_ || form_ == nullptr) return std::nullopt;
  std::optional<Milliseconds> next;
  for (const Timer* timer : form_->timers_) {
    if (timer->due_ && (!next || *timer->due_ < *next)) next = timer->due_;
  }
  return next;
}

void Runtime::run_due_timers() {
  if (form_ == nullptr) return;
  // Each round picks the earliest due timer (ties: the first added) and moves it past now,
  // so every timer ticks at most once per call, however late the call comes.
  while (!ended_ && !modal_) {
    const Milliseconds now = backend_.now();
    Timer* next = nullptr;
    for (Timer* timer : form_->timers_) {
      if (timer->due_ && *timer->due_ <= now && (next == nullptr || *timer->due_ < *next->due_)) {
        next = timer;
      }
    }
    if (next == nullptr) return;
    const Milliseconds spacing = std::max<Milliseconds>(next->interval_, finest_spacing);
    const Milliseconds due = *next->due_;
    next->due_ = due + spacing * ((now - due) / spacing + 1);
    tick_due_ = due;
    if (next->Tick) deliver(next->Tick);
    tick_due_.reset();
  }
}

void Runtime::message_box(const std::string& text) {
  modal_ = true;
  backend_.show_message(text);
  modal_ = false;
}

void Runtime::end() {
  ended_ = true;
  exit_status_ = 0;
  throw ProgramEnd{};
}

}  // namespace platform
