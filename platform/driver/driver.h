// The driver: the one loop that carries the runtime's contract (runtime.h), for every port.
//
// A port is what a platform supplies: its clock, its queue of input with arrival times, a
// frame presented on request, a message box opened, painted and closed, and the beep. The
// rules are all here: the ticks due before an event come first, a frame follows a visible
// change, the window is repainted before a box opens, the box's keys and clicks follow
// platform::MessageBox, and the keys typed while it was open are dropped after it closes.
//
// A loop that may block (the desktop's) calls run(), which sleeps in the port between
// steps; one that may not (a test's clock, a browser's timers) calls step() when it wakes.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/core/form.h"
#include "platform/core/runtime.h"
#include "platform/core/types.h"
#include "platform/render/message_box.h"

namespace platform {

// One thing a port's queue reports, with the time it arrived on the port's clock.
struct Input {
  enum class Kind {
    key_down,          // a key went down (a box's too)
    key_up,            // a key came up (the box only listens)
    pointer_pressed,   // the pointer's primary button, at x, y in the box's pixels
    pointer_moved,     // the pointer moved while the button is held
    pointer_released,  // the button came up
    exposed,           // the window (or the box) must be drawn again
    owner_exposed,     // while a box is open: the game's window must be drawn again
    close,             // the window (or the box) was closed, or the program asked to end
    other,             // anything else: input all the same, the timers wake up
  };
  Kind kind = Kind::other;
  Milliseconds arrival = 0;
  Integer key = 0;      // key_down, key_up: the Windows virtual-key code, 0 for a key with none
  Integer shift = 0;    // key_down: 1 Shift, 2 Ctrl, 4 Alt
  bool repeat = false;  // key_down: the keyboard's auto-repeat of a key held down
  int x = 0;            // the pointer's place
  int y = 0;
};

// A message box on the screen, opened by a port with its first frame shown; closed when it
// is destroyed.
class BoxView {
 public:
  virtual ~BoxView() = default;
  // The box's layout and rules; null where the box is only recorded (the headless port).
  [[nodiscard]] virtual MessageBox* rules() = 0;
  // Waits for the box's next input; none when nothing more can come (the queue is gone).
  [[nodiscard]] virtual std::optional<Input> next() = 0;
  // Shows the box's pixels as they are now; false when they cannot be shown.
  [[nodiscard]] virtual bool paint() = 0;
};

class Port {
 public:
  virtual ~Port() = default;
  // The clock, in milliseconds; it never goes back.
  [[nodiscard]] virtual Milliseconds now() = 0;
  // Sleeps until input is waiting or `timeout` ms have passed (-1: no limit, 0: not at all).
  virtual void wait(int timeout) = 0;
  // The next input that is waiting, without waiting.
  [[nodiscard]] virtual std::optional<Input> take() = 0;
  // Shows the window, once the form has loaded; its first frame follows at once.
  virtual void open_window() = 0;
  // Draws the form as it is now and shows it; does nothing before the window is open.
  virtual void present() = 0;
  // Starts the beep and returns at once.
  virtual void beep() = 0;
  // Opens a box with the text over the window, its first frame shown. Throws PlatformError
  // when no box can be shown.
  [[nodiscard]] virtual std::unique_ptr<BoxView> open_box(const std::string& text) = 0;
  // Drops the key-downs waiting in the queue.
  virtual void drop_keys() = 0;
  // An input has been handed over (a port that tells more than the window, the page's
  // screen-reader line, follows here); nothing by default.
  virtual void handled(const Input& /*input*/) {}
};

class Driver final : private PlatformServices {
 public:
  explicit Driver(Port& port) : port_(port) {}

  // Loads the form (runtime.h) and, unless it ended in Load, opens the window with its first
  // frame.
  void load(Form& form);
  // One turn of the loop: hands over every waiting input with its arrival time, delivers
  // the ticks due by now, and presents a frame if the form has changed.
  void step();
  // How long the port may sleep before the next step: until the next tick that can wait no
  // longer; -1 when no timer runs.
  [[nodiscard]] int timeout();
  // Loads the form and runs the loop until the program ends; returns the exit status.
  [[nodiscard]] int run(Form& form);

  [[nodiscard]] Runtime& runtime() { return runtime_; }
  [[nodiscard]] const Runtime& runtime() const { return runtime_; }

 private:
  Milliseconds now() override { return port_.now(); }
  void show_message(const std::string& text) override;
  void beep() override { port_.beep(); }
  void handle(const Input& input);
  void run_box(BoxView& view, const std::string& text);

  Port& port_;
  Runtime runtime_{*this};
};

}  // namespace platform
