// The game's one-line messages on stderr: "swivlet: " and the message, on one line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The text made safe for one line of a message: control characters and bytes outside ASCII
// shown as \xNN, and at most `limit` bytes, the cut marked with "...".
[[nodiscard]] std::string printable(std::string_view text, std::size_t limit);

// The line the game writes for a message, newline included: "swivlet: " and the message
// made printable, at most 400 bytes of it.
[[nodiscard]] std::string one_line(std::string_view message);

// Writes the message's line to stderr in one write. A stderr that cannot take it (a closed
// pipe, a full disk) changes nothing else.
void say(std::string_view message);

// What to do once the program's body has failed: called in a catch block, it writes the
// failure's line (the platform's: no display, no font; no memory; any other std::exception)
// on stderr, hands the same text to `tell` (a page shows it in words; null: nobody) and
// returns `failed`. An exception of another kind goes on up.
[[nodiscard]] int say_failure(void (*tell)(const std::string&), int failed);

// Runs the program's body and returns what it returns; a failure that ends it goes to
// say_failure, and gives `failed`.
template <typename Body>
[[nodiscard]] int run_or_say(Body&& body, void (*tell)(const std::string&) = nullptr,
                             int failed = 1) {
  try {
    return body();
  } catch (...) {
    return say_failure(tell, failed);
  }
}

}  // namespace platform
