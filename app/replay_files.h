// The game's replay files on the desktop: read with limits, written whole or not at all,
// and checked by playing them back.
#pragma once

#include <optional>
#include <string>

#include "platform/headless/replayed.h"
#include "platform/replay/replay.h"

namespace app {

// The replay in a file, or why there is none: a file that cannot be opened, that is not a
// regular file (a pipe would never end), that is larger than any replay, or whose text
// platform::replay::parse refuses; a replay of another version than `version` too.
[[nodiscard]] platform::replay::Parsed read_replay_file(const std::string& path,
                                                        const std::string& version);

// Whether a replay could be written at `path`: a file made and removed beside it. The reason
// when not.
[[nodiscard]] std::optional<std::string> check_writable(const std::string& path);

// Writes the text into `path` atomically: into a new file beside it, flushed to the disk, then
// renamed over the name, so that the name never holds a part of it. The reason when it fails
// (the name then is as it was).
[[nodiscard]] std::optional<std::string> write_atomically(const std::string& path,
                                                          const std::string& text);

// What --verify says of a replay played back headless (platform::verify).
[[nodiscard]] platform::Verdict verify(const platform::replay::Replay& replay);

}  // namespace app
