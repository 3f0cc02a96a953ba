// The page's replays in words and links: the replay in the page's link, the player's game
// offered as a replay at its end, a replay played back judged. Apart from the page's loop,
// whose functions Asyncify instruments (platform/web/CMakeLists.txt): none of these waits.
#pragma once

#include <optional>
#include <string>

#include "platform/core/types.h"
#include "platform/replay/replay.h"
#include "platform/replay/verdict.h"

namespace platform::web {

// The replay in the page's link (#replay=…) to play back, or none without one. `refused`:
// the link holds one that this game cannot play back, and the page has said why and ended.
struct LinkedReplay {
  std::optional<replay::Replay> replay;
  bool refused = false;
};
[[nodiscard]] LinkedReplay linked_replay(const std::string& version);

// The player's game has ended with `score`: the page offers its replay, as a file and as a
// link, when it is one that a replay can record.
void offer_replay(replay::Replay& recording, Integer score);

// What the page says once a replay has been played back (`stopped`: the player stopped it
// before its end): whether its game did what it records.
[[nodiscard]] std::string playback_ended(const replay::Replay& replay,
                                         const replay::Replayed& played, Integer score,
                                         bool stopped);

}  // namespace platform::web
