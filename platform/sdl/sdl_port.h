// The real backend: the form in a borderless window on the screen, driven by SDL's event loop.
#pragma once

#include <SDL.h>

#include <optional>

#include "platform/core/form.h"
#include "platform/replay/replay.h"
#include "platform/sdl/keys.h"

namespace platform {

// Watches the event loop from inside, for measurements (the benchmark); the game itself
// runs without one. Called on the loop's thread; each call must return quickly.
class WindowObserver {
 public:
  virtual ~WindowObserver() = default;
  // The window is on the screen with its first frame presented.
  virtual void shown(SDL_Window* /*window*/) {}
  // An event has been taken from the queue and is about to be handled.
  virtual void event_arrived(const SDL_Event& /*event*/) {}
  // A frame has been drawn and handed to the screen.
  virtual void presented() {}
  // The loop has woken from its sleep, for an event or to run the timers.
  virtual void woke() {}
  // The game has asked for its beep.
  virtual void beeped() {}
};

// What the player asked for on the command line.
struct WindowOptions {
  // --scale: times the desktop's own scale (1: the design's size at the desktop's dpi).
  // Without it, the larger of the desktop's scale and the screen's share (screen_share_scale
  // in display.h). Either way capped to what the screen holds.
  std::optional<int> zoom;
  KeyLayout keys = KeyLayout::keypad;
  // Start SDL's gamepads even where no pad device is in sight (a pad that SDL makes itself,
  // a test's); by default only when the machine has pads to offer (platform/sdl/gamepad.h).
  bool gamepads = false;
  // The game recorded into this replay as it is played (platform::Driver::record); null: none.
  replay::Replay* record = nullptr;
  // A replay played back in the window in place of the player's keys (PlaybackPort); null:
  // the player plays.
  const replay::Replay* playback = nullptr;
};

// Whether an error the X server reports (its error and request codes, the resource it names)
// ends the game whose own window is `window` (0: not yet made). The policy, and why, is at
// its definition.
[[nodiscard]] bool x_error_ends_game(int error_code, int request_code, unsigned long resource,
                                     unsigned long window);

// Sets the process up (process.h), loads the form, shows its window centred on the screen and
// runs the event loop until the program ends; returns the exit status (1 when the closed
// standard streams cannot be opened). Throws PlatformError when there is no display
// or no usable font.
[[nodiscard]] int run_in_window(Form& form, const WindowOptions& options,
                                WindowObserver* observer = nullptr);
[[nodiscard]] inline int run_in_window(Form& form, WindowObserver* observer = nullptr) {
  return run_in_window(form, WindowOptions{}, observer);
}

}  // namespace platform
