// The page's reader of replay files: a program of its own, which the page loads only when the
// player opens a file (page.js), so that a game does not wait for it. It reads the file as the
// desktop reads it (platform/replay/) and gives the link that plays it back.
//
// Built without exceptions' cleanups, as the replays' code: nothing here throws or catches.
#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/replay/replay.h"

// Called by the page with a replay's text (a file the player opened, `size` bytes): the
// link's fragment that plays it back ("#replay=…"), or a sentence that says why it cannot be.
// (Valid until the next call.)
extern "C" EMSCRIPTEN_KEEPALIVE const char* swivlet_replay_link(const char* text, int size) {
  using namespace platform;
  static std::string answer;
  const replay::Parsed parsed =
      replay::parse(std::string_view(text, static_cast<std::size_t>(std::max(size, 0))));
  if (!parsed.replay) {
    answer = "This replay cannot be played back: " + parsed.error + ".";
  } else if (parsed.replay->version != SWIVLET_VERSION) {
    answer = "This replay cannot be played back: it was recorded by Swivlet " +
             parsed.replay->version + ", and this is " SWIVLET_VERSION ".";
  } else {
    answer = "#replay=" + replay::encode_compact(*parsed.replay);
  }
  return answer.c_str();
}
