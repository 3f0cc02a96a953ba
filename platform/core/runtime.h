// The form runtime: delivers a form's events, schedules its timers and provides the
// services its handlers call. The driver runs one Runtime for each port.
//
// Contract with the game:
// - Load is delivered once, before the window is shown; enabled timers start counting when
//   it has returned.
// - All events and ticks run on the caller's thread, one at a time, each to completion.
// - Timers tick every max(Interval, 10) ms: 10 ms is the finest spacing. Ticks are never
//   lost: every tick that falls due is delivered, in due order, each as the tick of its own
//   due time, also when the loop comes late (the overdue ticks are then delivered one by one,
//   in a burst), and also after a stall of the whole process (stopped by SIGSTOP or Ctrl-Z, a
//   frozen browser tab): the clock is a monotonic one, which runs on meanwhile. Each tick's
//   lateness is measured from its own due time, alike for every timer, whether or not a quiet
//   window (below) let the timer wait: only ticks overdue by more than 5 minutes are merged
//   away, and the timer's replay starts at its first tick within the last 5 minutes, in its
//   old phase. So after a stall of any length the
//   game's score is what the elapsed time makes it (it reaches its floor in 189 s). Timers due
//   at the same time tick in the order they were added to the form. A timer enabled inside a
//   tick handler counts from that tick's due time, one enabled inside a key handler from the
//   key's arrival.
// - Quiet windows: while the form has had no input and no visible change for the last
//   second, a tick of a timer with a tolerance may be delivered up to that tolerance late, so
//   that the loop can gather the ticks of many timers into one wakeup. Any event, a timer
//   that starts, and any tick with a visible effect (a repaint, a beep, a message box, the
//   end, an error) make every timer punctual again at once. A tick that waited is still
//   delivered before any event that arrived after its due time, so a handler sees the same
//   sequence of ticks and events, at the same due times, with or without tolerances.
// - While a message box is open no tick and no key is delivered; keys that arrive
//   meanwhile are dropped. The ticks that fell due meanwhile follow when it has closed, by
//   the rule above.
// - A RuntimeError escaping a handler is reported (message box and stderr) and ends the
//   program with exit status 1. end() ends it with status 0. After the end, nothing more
//   is delivered.
//
// Driving it: the driver (platform/driver/driver.h) does this for every port, once:
//   1. sleep until next_wake() or the next event, whichever comes first;
//   2. hand every event over with its arrival time (key_down, event_arrived): the ticks due
//      by then are delivered first; an event stamped before ticks already delivered counts
//      as arriving after them;
//   3. call run_due_timers(now()), then repaint if the form asks for it.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/form.h"
#include "platform/core/random.h"
#include "platform/core/types.h"

namespace platform {

// What a platform supplies to the runtime.
class PlatformServices {
 public:
  virtual ~PlatformServices() = default;
  // The clock, in milliseconds; it never goes back, and runs on while the process is stopped
  // (a monotonic clock: steady_clock on the desktop, performance.now() in the page).
  [[nodiscard]] virtual Milliseconds now() = 0;
  // A modal box with the text, one OK button, no icon and the title "Swivlet"; returns
  // when the player has closed it.
  virtual void show_message(const std::string& text) = 0;
  // Starts a short tone and returns at once; no sound device means no tone.
  virtual void beep() = 0;
};

class Runtime final : private FormHost {
 public:
  static constexpr Milliseconds finest_spacing = 10;
  static constexpr int error_status = 1;

  explicit Runtime(PlatformServices& services) : services_(services) {}
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  ~Runtime();

  // Attaches the form, delivers its Load event and starts its enabled timers.
  void load(Form& form);

  // How long a form stays active after input or a visible change before it is quiet, and
  // how late a tick may come and still be replayed (5 minutes).
  static constexpr Milliseconds quiet_after = 1000;
  static constexpr Milliseconds merge_after = 5 * 60 * 1000;

  // A key-down with a Windows virtual-key code and the modifier state, that arrived at
  // `arrival` (the backend's clock, at most now()): every tick due by then is delivered
  // first, as for event_arrived. Returns the time the form received it at (the arrival, or
  // the last tick delivered if that came later), or none when the form did not receive it
  // (the program had ended, a box was open).
  std::optional<Milliseconds> key_down(Integer key_code, Integer shift, Milliseconds arrival);

  // Any other event of the window (exposed, focused, resized ...) that arrived at `arrival`:
  // delivers every tick due by then and makes the timers punctual for the next second.
  void event_arrived(Milliseconds arrival);

  // Delivers every tick due at or before `until` (at most now()), in due
  // order, each as the tick of its own due time. Stops when a handler ends the program.
  void run_due_timers(Milliseconds until);

  // When the backend must call run_due_timers next: the first tick that can wait no longer.
  // It is the next tick's due time unless the form is quiet and tolerant timers may wait.
  [[nodiscard]] std::optional<Milliseconds> next_wake() const;
  // The due time of the timer's next tick, while it is enabled and the runtime runs.
  [[nodiscard]] std::optional<Milliseconds> due(const Timer& timer) const;
  // While a tick is delivered, its due time.
  [[nodiscard]] std::optional<Milliseconds> tick_due() const { return tick_due_; }

  // The time an event stamped `arrival` counts as arriving at: an event stamped before ticks
  // already delivered arrives after them.
  [[nodiscard]] Milliseconds in_order(Milliseconds arrival) const;
  // When the timers started, as Load returned: the time every replay counts from.
  [[nodiscard]] std::optional<Milliseconds> started() const { return started_; }
  [[nodiscard]] bool ended() const { return ended_; }
  [[nodiscard]] int exit_status() const { return exit_status_; }
  [[nodiscard]] bool modal() const { return modal_; }
  [[nodiscard]] Form* form() const { return form_; }

  // Services for handlers (through Form).
  void message_box(const std::string& text) override;
  void beep() override;
  [[noreturn]] void end() override;
  [[nodiscard]] Single rnd() override { return random_.next(); }

  // Ends the program because of a runtime error: reports it and sets the error status.
  void fail(const std::string& report);
  // Ends the program from outside (the window closed, a signal): status 0, nothing more
  // is delivered.
  void close() { ended_ = true; }

 private:
  // The schedule: each of the form's timers, in the order the form added them, with the due
  // time of its next tick while it is enabled and the runtime runs. The runtime alone keeps it;
  // timers tell it when they are switched.
  struct Slot {
    Timer* timer;
    std::optional<Milliseconds> due;
  };

  // What the form tells its host.
  void timer_switched(Timer& timer) override;
  void visible_change() override;
  void form_gone() override;

  void schedule(Slot& slot);
  template <typename Handler>
  void deliver(Handler&& handler);
  // Input or a visible change at `at`: the form is active for the next second.
  void active(Milliseconds at) { last_active_ = std::max(last_active_, at); }
  [[nodiscard]] Milliseconds deadline(const Slot& slot) const;

  PlatformServices& services_;
  Form* form_ = nullptr;
  std::vector<Slot> schedule_;
  RandomSource random_;
  std::optional<Milliseconds> tick_due_;     // while a tick is delivered: when it fell due
  std::optional<Milliseconds> key_arrival_;  // while a key is delivered: when it arrived
  std::optional<Milliseconds> started_;      // once Load has returned: when the timers started
  Milliseconds last_active_ = 0;             // the last input or visible change
  Milliseconds delivered_until_ = 0;         // every tick due by then has been delivered
  bool running_ = false;
  bool modal_ = false;
  bool ended_ = false;
  int exit_status_ = 0;
};

}  // namespace platform
