// A replay played back on the headless port's virtual clock: the game's recorded keys, each
// at its own millisecond, the boxes closed at theirs, as fast as the machine runs.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/form.h"
#include "platform/replay/replay.h"
#include "platform/replay/verdict.h"

namespace platform {

using replay::Replayed;
using replay::Verdict;

// Loads `form` on a headless port of its own and plays the replay to its end: each key at its
// time, each box open until its recorded closing, and the recording's close at its end time.
// The game must show the recording's boxes, receive every key and end when it says; each place
// where it does not is a line in `disagreements`. Takes at most the time the game's timers
// take for the replay's length: every 10 ms of it is a few ticks of the form's timers.
[[nodiscard]] Replayed play_headless(Form& form, const replay::Replay& replay);

// Whether a replay gives what it records, played back headless on `form` (a new game) and
// judged (replay::judge) with its score as `score` reads it from the form.
[[nodiscard]] Verdict verify(Form& form, const replay::Replay& replay,
                             const std::function<Integer(const Form&)>& score);

}  // namespace platform
