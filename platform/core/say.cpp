// The game's one-line messages on stderr.
#include "platform/core/say.h"

#include <unistd.h>

#include <exception>
#include <new>

#include "platform/core/platform_error.h"

namespace platform {

// Escapes a message, caps its length, adds the prefix and the newline, and hands the result to
// stderr in one write; a caught failure is first turned into text and then takes the same path.
std::string printable(std::string_view text, std::size_t limit) {
  constexpr std::string_view cut = "...";
  std::string shown;
  std::size_t fits = 0;  // how much of `shown` still leaves room for the mark after it
  for (const char c : text) {
    // A plain char may be signed, and a negative value would break both the range test and the
    // digit lookup.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7f) {
      constexpr char hex[] = "0123456789abcdef";
      shown += "\\x";
      shown += hex[byte >> 4];
      shown += hex[byte & 15];
    } else {
      shown += c;
    }
    // With limit 10, `fits` stops at 7 for plain text; an eleventh byte cuts back to those 7 and
    // adds the mark.
    if (shown.size() + cut.size() <= limit) fits = shown.size();
    if (shown.size() > limit) {
      shown.resize(fits);
      return shown + std::string(cut);
    }
  }
  return shown;
}

std::string one_line(std::string_view message) {
  return "swivlet: " + printable(message, 400) + "\n";
}

void say(std::string_view message) {
  const std::string line = one_line(message);
  (void)!write(STDERR_FILENO, line.data(), line.size());
}

int say_failure(void (*tell)(const std::string&), int failed) {
  std::string why;
  try {
    // Rethrows the exception being handled, so that its type picks the text.
    throw;
  } catch (const PlatformError& error) {
    why = error.what();
  } catch (const std::bad_alloc&) {
    why = "out of memory";
  } catch (const std::exception& error) {
    why = std::string("internal error: ") + error.what();
  }
  say(why);
  if (tell != nullptr) tell(why);
  return failed;
}

}  // namespace platform
