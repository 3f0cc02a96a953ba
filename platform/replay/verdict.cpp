// Whether a game played back did what its replay records.
#include "platform/replay/verdict.h"

namespace platform::replay {

std::string ms(Milliseconds at) {
  return std::to_string(at) + " ms";
}

Verdict judge(const Replay& replay, const Replayed& played, Integer score) {
  std::vector<std::string> differences = played.disagreements;
  std::size_t boxes = 0;
  for (const Event& event : replay.events) boxes += event.kind == Event::Kind::box ? 1 : 0;
  if (!played.ended) {
    differences.push_back("the game had not ended by " + ms(replay.end) +
                          ", when the recording ends");
  }
  if (played.boxes < boxes) {
    differences.push_back("the recording has " + std::to_string(boxes) + " boxes, the game shows " +
                          std::to_string(played.boxes));
  }
  if (played.ended && score != replay.score) {
    differences.push_back("the replay records score " + std::to_string(replay.score) +
                          ", its game makes " + std::to_string(score));
  }
  if (played.ended && played.status != replay.status) {
    differences.push_back("the replay records exit status " + std::to_string(replay.status) +
                          ", its game ends with " + std::to_string(played.status));
  }
  if (played.ended && played.closed != (replay.ending == Ending::closed)) {
    differences.push_back(played.closed
                              ? "the recording ends the game itself, but it had to be closed"
                              : "the game ends by itself at " + ms(played.end) +
                                    ", where the recording closes it");
  }
  if (differences.empty()) {
    return {.verified = true, .line = "score " + std::to_string(score) + ": verified"};
  }
  std::string line = "not verified: ";
  for (std::size_t i = 0; i < differences.size() && i < 3; ++i) {
    if (i > 0) line += "; ";
    line += differences[i];
  }
  return {.verified = false, .line = line};
}

}  // namespace platform::replay
