// Whether a game played back from a replay did what the replay records: the one judgement
// that the desktop's --verify (on the headless port) and the page (as it plays it back) make.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/types.h"
#include "platform/replay/replay.h"

namespace platform::replay {

// What the game did with a replay's input, as the port that played it back saw it.
struct Replayed {
  bool ended = false;     // the program ended, by itself or by the recording's close
  bool closed = false;    // it was the recording's close that ended it
  int status = 0;         // its exit status, once ended
  Milliseconds end = 0;   // when it ended (or the time the playback stopped at)
  std::size_t boxes = 0;  // the boxes the game showed
  std::vector<std::string> disagreements;  // where the game did not do what the recording says
};

struct Verdict {
  bool verified = false;
  std::string line;  // "score N: verified", or "not verified: " and what differs; one line
};

// The verdict on a game played back from `replay` that did `played` and ended with `score`:
// verified when it ended as the recording says (by itself or closed, with its exit status),
// showed its boxes, disagreed nowhere, and made its score.
[[nodiscard]] Verdict judge(const Replay& replay, const Replayed& played, Integer score);

// "1234 ms", for the disagreements' words.
[[nodiscard]] std::string ms(Milliseconds at);

}  // namespace platform::replay
