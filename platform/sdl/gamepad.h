// Gamepads on the desktop: SDL's game controllers, whose buttons and stick reach the game as
// keys (platform/core/gamepad.h), at no cost while no pad is there and none while one lies idle.
//
// SDL's game controller layer names the buttons by their place, whatever pad it is, with its
// own database of pads (SDL's built-in one, with SDL_GAMECONTROLLERCONFIG and the file that
// SDL_GAMECONTROLLERCONFIG_FILE names on top). It is started only once the window shows its
// first frame, and only when there are pads to offer: a joystick device under /dev/input, or
// a pad plugged in later (a thread sleeps on /dev/input for that; it has no other work).
//
// SDL's own wait polls every millisecond while a joystick is open, and every three seconds
// while its joystick layer runs at all. Here SDL updates its pads only when they have
// something to say: the thread also sleeps on each pad's device and has SDL read them when
// it is readable, which queues SDL's events and wakes the loop. A pad SDL makes itself (a
// test's virtual pad) has no device: what drives it has SDL update its pads.
#pragma once

#include <SDL.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>

#include "platform/core/gamepad.h"
#include "platform/core/types.h"

namespace platform {

// Whether the machine has pads to offer now: a joystick device under /dev/input.
[[nodiscard]] bool pads_on_offer();

// The pad's button of one of SDL's game controller buttons; none for the buttons the game does
// not use.
[[nodiscard]] std::optional<PadButton> pad_button(int sdl_button);

// The key a message box gets for a pad's event (the bottom face button is OK); 0 for none.
[[nodiscard]] Integer box_key(const SDL_Event& event);

class Gamepads {
 public:
  // `always`: start SDL's game controllers even where no pad device is in sight (for a pad
  // that SDL makes itself).
  explicit Gamepads(bool always);
  ~Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // The window is on the screen: pads are welcome from now on.
  void start();

  // A pad's event from SDL's queue, at `arrival` on the loop's clock: true when it was the
  // pads' (the keys it makes, if any, wait in take()).
  [[nodiscard]] bool handle(const SDL_Event& event, Milliseconds arrival);
  // The next key of a pad for the game, with its arrival, queued or due by `now`.
  struct Key {
    Integer code;
    Milliseconds arrival;
  };
  [[nodiscard]] std::optional<Key> take(Milliseconds now);
  // How long the loop may sleep: `timeout` (-1: no limit), or less when a held button falls due.
  [[nodiscard]] int timeout(int timeout, Milliseconds now) const;

  // A key the game got from the keyboard (the picture keys tell which picture is shown).
  void sent(Integer code) { mapper_.sent(code); }
  // A box has been open: what is held now is held from before.
  void forget_held();

 private:
  class Watcher;

  void start_controllers();
  void opened(int device_index);
  void closed(SDL_JoystickID id);
  void watch_devices();
  void queue(const std::vector<Integer>& codes, Milliseconds arrival);

  bool always_;
  bool started_ = false;
  bool controllers_ = false;  // SDL's game controller subsystem runs
  Uint32 wake_event_ = 0;     // the watcher's word that a pad device appeared
  PadMapper mapper_;
  std::map<SDL_JoystickID, SDL_GameController*> open_;
  float x_ = 0, y_ = 0;  // the left stick
  std::deque<Key> keys_;
  std::unique_ptr<Watcher> watcher_;  // stopped first, before SDL's pads go
};

}  // namespace platform
