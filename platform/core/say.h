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

// Runs the program's body and returns what it returns. A failure that ends it (the
// platform's: no display, no font; no memory; any other exception) becomes one line on
// stderr, is handed to `tell` (a page shows it in words; null: nobody) with the same text,
// and gives `failed`.
[[nodiscard]] int run_or_say(int (*body)(), void (*tell)(const std::string&) = nullptr,
                             int failed = 1);

}  // namespace platform
