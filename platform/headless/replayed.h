// A replay played back on the headless port's virtual clock: the game's recorded keys, each
// at its own millisecond, the boxes closed at theirs, as fast as the machine runs.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/form.h"
#include "platform/replay/replay.h"

namespace platform {

// What the form did with the replay's input; its own state (the score) is the caller's to
// read from the form.
struct Replayed {
  bool ended = false;     // the program ended, by itself or by the recording's close
  bool closed = false;    // it was the recording's close that ended it
  int status = 0;         // its exit status, once ended
  Milliseconds end = 0;   // when it ended (or the time the playback stopped at)
  std::size_t boxes = 0;  // the boxes the game showed
  std::vector<std::string> disagreements;  // where the game did not do what the recording says
};

// Loads `form` on a headless port of its own and plays the replay to its end: each key at its
// time, each box open until its recorded closing, and the recording's close at its end time.
// The game must show the recording's boxes, receive every key and end when it says; each place
// where it does not is a line in `disagreements`. Takes at most the time the game's timers
// take for the replay's length: every 10 ms of it is a few ticks of the form's timers.
[[nodiscard]] Replayed play_headless(Form& form, const replay::Replay& replay);

// Whether a replay gives what it records: played back on `form` (a new game), its score
// (read from the form by `score`), exit status and ending must be the recording's, and the
// game must do what the recording says (play_headless). The desktop's --verify and the page
// say the same line of it.
struct Verdict {
  bool verified = false;
  std::string line;  // "score N: verified", or "not verified: " and what differs; one line
};
[[nodiscard]] Verdict verify(Form& form, const replay::Replay& replay,
                             const std::function<Integer(const Form&)>& score);

}  // namespace platform
