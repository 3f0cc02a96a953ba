// A replay: one game as the runtime received it (its keys with their times, the boxes'
// closing times, how it ended), written as plain text and read back strictly.
//
// Every board starts the same way and the timers are exact, so the keys and their times are
// the whole game: played back on any port, they give the same board and the same score. The
// format is described in docs/replay.md; this reader refuses anything that format does not
// allow (a wrong header, a damaged check, numbers out of range, times that go back, too many
// lines, too large a file) with one line that says why, and never reads past its input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/types.h"

namespace platform::replay {

// The format's own version, on the first line.
inline constexpr int format = 1;

// The limits of what a replay may hold; a file beyond them is refused.
inline constexpr std::size_t max_bytes = 16 * 1024 * 1024;
inline constexpr std::size_t max_keys = 500'000;
inline constexpr std::size_t max_boxes = 16;
// A day of play: longer than anyone plays a game whose score reaches its floor in
// three minutes, and short enough to be played back headless in seconds.
inline constexpr Milliseconds max_time = 24LL * 60 * 60 * 1000;

// One thing that happened, in milliseconds from the start of the game's timers.
struct Event {
  enum class Kind { key, box };
  Kind kind = Kind::key;
  Milliseconds at = 0;
  Integer code = 0;   // key: the Windows virtual-key code the game received, 1 ... 255
  Integer shift = 0;  // key: 1 Shift, 2 Ctrl, 4 Alt
  friend bool operator==(const Event&, const Event&) = default;
};

// How the game ended: by itself (a solve, Esc, an error) or closed from outside (the window
// manager's close).
enum class Ending { game, closed };

struct Replay {
  std::string version;        // the game's version: digits and dots
  std::string layout;         // the keys the player used: "keypad" or "arrows"
  std::vector<Event> events;  // keys and box closings, in the order they happened
  Milliseconds end = 0;       // when the game ended
  Ending ending = Ending::game;
  Integer score = 0;  // the score when it ended (the one its box showed, for a solve)
  int status = 0;     // the program's exit status
  friend bool operator==(const Replay&, const Replay&) = default;
};

// The reason a text is no replay, or a replay that breaks a limit.
struct Refusal {
  std::string why;  // one line, without a prefix
};

// The text of a replay. Refuses one that breaks the format's limits or rules (a version or a
// layout of other characters, times out of order or beyond max_time, too many keys or boxes,
// codes or Shift states out of range), so that whatever is written can be read back.
[[nodiscard]] std::string write(const Replay& replay);
[[nodiscard]] std::optional<Refusal> check(const Replay& replay);

// The replay a text holds, or why it holds none.
struct Parsed {
  std::optional<Replay> replay;
  std::string error;  // when there is no replay: one line, without a prefix
};
[[nodiscard]] Parsed parse(std::string_view text);

// The same replay in a form for a link's fragment: only the characters a URL fragment keeps
// as they are (letters, digits, '-', '_', '.', '~'), about a quarter of the text's length; and
// back. decode_compact refuses what encode_compact cannot have written, as parse does.
[[nodiscard]] std::string encode_compact(const Replay& replay);
[[nodiscard]] Parsed decode_compact(std::string_view text);

// CRC-32 (IEEE 802.3, as zlib and PNG compute it) of the bytes.
[[nodiscard]] std::uint32_t crc32(std::string_view bytes);

}  // namespace platform::replay
