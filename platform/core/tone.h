// The game's beep, the same tone on every port: a sine with soft edges, so that it does not
// click.
#pragma once

namespace platform {

struct Tone {
  double pitch_hz;
  double length_s;
  double fade_s;  // the rise at the start and the fall at the end
  double level;   // of full scale
};

inline constexpr Tone beep_tone{.pitch_hz = 880, .length_s = 0.15, .fade_s = 0.005, .level = 0.3};

}  // namespace platform
