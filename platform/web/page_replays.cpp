// The page's replays in words and links.
//
// Built without exceptions' cleanups (platform/web/CMakeLists.txt): nothing here throws or
// catches, and only an allocation that fails could pass through on its way to the page's
// report of a failure, which ends the game.
#include "platform/web/page_replays.h"

#include <cstddef>

// The page's side (page.js).
extern "C" {
int swivlet_page_replay(char* link, int size);
void swivlet_page_end(int status, const char* text);
void swivlet_replay_said(const char* text);
void swivlet_replay_offer(const char* text, const char* link);
}

namespace platform::web {

namespace {

// The replay in the page's link: none without one; else the replay or why there is none.
std::optional<replay::Parsed> replay_in_link(const std::string& version) {
  std::string link(64, '\0');
  int needed = swivlet_page_replay(link.data(), static_cast<int>(link.size()));
  if (needed < 0) return std::nullopt;
  if (needed > 0) {
    if (static_cast<std::size_t>(needed) > replay::max_bytes) {
      return replay::Parsed{.replay = std::nullopt, .error = "it is longer than any game records"};
    }
    link.assign(static_cast<std::size_t>(needed), '\0');
    needed = swivlet_page_replay(link.data(), static_cast<int>(link.size()));
  }
  if (const auto end = link.find('\0'); end != std::string::npos) link.resize(end);
  replay::Parsed parsed = replay::decode_compact(link);
  if (parsed.replay && parsed.replay->version != version) {
    parsed.error =
        "it was recorded by Swivlet " + parsed.replay->version + ", and this is " + version;
    parsed.replay.reset();
  }
  return parsed;
}

}  // namespace

LinkedReplay linked_replay(const std::string& version) {
  auto linked = replay_in_link(version);
  if (!linked) return {};
  if (!linked->replay) {
    swivlet_page_end(2, ("This replay cannot be played back: " + linked->error + ".").c_str());
    return {.replay = std::nullopt, .refused = true};
  }
  swivlet_replay_said(
      ("Watching a replay: it records score " + std::to_string(linked->replay->score) + ".")
          .c_str());
  return {.replay = std::move(linked->replay), .refused = false};
}

void offer_replay(replay::Replay& recording, Integer score) {
  recording.score = score;
  if (!replay::check(recording)) {
    swivlet_replay_offer(replay::write(recording).c_str(),
                         replay::encode_compact(recording).c_str());
  }
}

std::string playback_ended(const replay::Replay& replay, const replay::Replayed& played,
                           Integer score, bool stopped) {
  // Played back to its end, the game is judged as the desktop judges it headless.
  return stopped ? "You stopped the replay before its end."
                 : "The replay has ended: " + replay::judge(replay, played, score).line + ".";
}

}  // namespace platform::web
