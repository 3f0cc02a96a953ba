// The beep: a short tone through the audio device.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace platform {

// Opens the audio device on the first beep, on its own; any audio failure leaves the
// beeper silent for the rest of the run, never failing the program. A failure is told in one
// line on stderr, once; the sound libraries' own messages are kept off it.
class Beeper {
 public:
  Beeper() = default;
  ~Beeper();
  Beeper(const Beeper&) = delete;
  Beeper& operator=(const Beeper&) = delete;

  // Starts the tone and returns at once; a beep while one is playing restarts it.
  void beep();

 private:
  bool open();
  static void no_sound();

  enum class State { closed, open, failed };
  State state_ = State::closed;
  SDL_AudioDeviceID device_ = 0;
  std::vector<std::int16_t> tone_;
};

}  // namespace platform
