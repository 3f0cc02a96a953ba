// The form runtime: delivers a form's events, schedules its timers and provides the
// services its handlers call. Each backend drives one Runtime from its event loop.
//
// Contract with the game:
// - Load is delivered once, before the window is shown; enabled timers start counting when
//   it has returned.
// - All events and ticks run on the caller's thread, one at a time, each to completion.
// - Timers tick every max(Interval, 10) ms: 10 ms is the finest spacing. A timer overdue
//   by several intervals ticks once (ticks are merged, never burst) and keeps its phase.
//   Timers due at the same time tick in the order they were added to the form. A timer
//   enabled inside a tick handler counts from that tick's due time.
// - While a message box is open no tick and no key is delivered; keys that arrive
//   meanwhile are dropped.
// - A RuntimeError escaping a handler is reported (message box and stderr) and ends the
//   program with exit status 1. end() ends it with status 0. After the end, nothing more
//   is delivered.
#pragma once

#include <optional>
#include <string>

#include "platform/form.h"
#include "platform/random.h"
#include "platform/types.h"

namespace platform {

// What a platform supplies to the runtime.
class Backend {
 public:
  virtual ~Backend() = default;
  // The clock, in milliseconds; it never goes back.
  [[nodiscard]] virtual Milliseconds now() = 0;
  // A modal box with the text, one OK button, no icon and the title "Swivlet"; returns
  // when the player has closed it.
  virtual void show_message(const std::string& text) = 0;
  // Starts a short tone and returns at once; no sound device means no tone.
  virtual void beep() = 0;
};

class Runtime {
 public:
  static constexpr Milliseconds finest_spacing = 10;
  static constexpr int error_status = 1;

  explicit Runtime(Backend& backend) : backend_(backend) {}
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  ~Runtime();

  // Attaches the form, delivers its Load event and starts its enabled timers.
  void load(Form& form);

  // A key-down with a Windows virtual-key code and the modifier state.
  void key_down(Integer key_code, Integer shift);

  // Delivers one tick to every timer due by now(), in due order.
  void run_due_timers();

  // The time of the next tick, if any timer is enabled and nothing has ended.
  [[nodiscard]] std::optional<Milliseconds> next_due() const;

  [[nodiscard]] bool ended() const { return ended_; }
  [[nodiscard]] int exit_status() const { return exit_status_; }
  [[nodiscard]] bool modal() const { return modal_; }
  [[nodiscard]] Form* form() const { return form_; }

  // Services for handlers (through Form).
  void message_box(const std::string& text);
  void beep() { backend_.beep(); }
  [[noreturn]] void end();
  [[nodiscard]] Single rnd() { return random_.next(); }

  // Ends the program because of a runtime error: reports it and sets the error status.
  void fail(const std::string& report);
  // Ends the program from outside (the window closed, a signal): status 0, nothing more
  // is delivered.
  void close() { ended_ = true; }

 private:
  friend class Form;  // a form destroyed first lets go of its runtime
  friend class Timer;
  void schedule(Timer& timer);
  template <typename Handler>
  void deliver(Handler&& handler);

  Backend& backend_;
  Form* form_ = nullptr;
  RandomSource random_;
  std::optional<Milliseconds> tick_due_;  // while a tick is delivered: when it fell due
  bool running_ = false;
  bool modal_ = false;
  bool ended_ = false;
  int exit_status_ = 0;
};

}  // namespace platform
