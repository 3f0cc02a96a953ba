// The game's command line: what the player asked for, or why nothing can start.
#include "app/command_line.h"

#include <charconv>
#include <optional>

#include "platform/sdl/display.h"

namespace app {

namespace {

// A value the player typed, as a message quotes it: one short line.
std::string quoted(std::string_view text) {
  // Appended, not joined with +: g++ 12 at -O3 warns of a bogus overlap in "'" + string.
  std::string shown = "'";
  shown += platform::printable(text, 60);
  shown += '\'';
  return shown;
}

// Gives text as a decimal number from low to high, both included, or nothing. There is no partial
// result: a caller sees either a usable value or nullopt.
std::optional<int> whole_number(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so comparing end with the text's end
  // refuses "2x" and "1.5". Empty text, a leading blank or a plus sign, and a number too large for
  // int come back as an error.
  if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::string usage() {
  return "Usage: swivlet [OPTION]...\n"
         "Turn the quadrants of nine digits until they read 1 to 9.\n"
         "\n"
         "  --keys LAYOUT  the keys that move and turn the frame:\n"
         "                   keypad  the numeric keypad, with Num Lock on (the default):\n"
         "                           8 2 4 6 move the frame up, down, left, right,\n"
         "                           5 turns it clockwise, 7 counterclockwise\n"
         "                   arrows  for a keyboard without a keypad: the arrow keys move\n"
         "                           the frame, Return turns it clockwise, the right\n"
         "                           Shift counterclockwise; the keypad works as well\n"
         "  --scale N      the window N times as large as the desktop's dpi makes it\n"
         "                 (a whole number; 1 keeps the design's size). Without it the\n"
         "                 window takes about the share of the screen's width it has\n"
         "                 on an 800x600 screen (twice the size at 1920x1080), or the\n"
         "                 dpi's size where that is larger. Never larger than the\n"
         "                 screen holds\n"
         "  --record FILE  play, and write the game's replay into FILE when it ends\n"
         "  --replay FILE  show the game of a replay played back in the window\n"
         "                 (Esc stops it)\n"
         "  --verify FILE  play a replay back without a window and say whether it\n"
         "                 gives the score it records\n"
         "  --help         show this help and end\n"
         "  --version      show the version and end\n"
         "\n"
         "In the game: F1 scrambles the board anew, F5 changes the digits' colour,\n"
         "1 2 3 4 show the background pictures, Esc quits.\n"
         "\n"
         "With a gamepad: the cross or the left stick moves the frame, the bottom face\n"
         "button (A on most pads) turns it clockwise and is OK in a message box, the right\n"
         "face button (B) counterclockwise, the left face button (X) changes the colour,\n"
         "the shoulder buttons show the previous and the next picture, the top face\n"
         "button (Y) held for a second scrambles anew, and Back (Select, View) quits.\n";
}

// Departure 2 (docs/departures.md): the game takes a command line.
CommandLine parse_command_line(std::span<const std::string_view> arguments) {
  CommandLine line;
  const auto refuse = [&line](std::string why) {
    line.action = CommandLine::Action::refuse;
    line.error = std::move(why) + " (swivlet --help lists the options)";
    return line;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view name = arguments[i];
    std::optional<std::string_view> value;
    if (const auto equals = name.find('='); name.starts_with("--") && equals != name.npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    const bool takes_value = name == "--keys" || name == "--scale" || name == "--record" ||
                             name == "--replay" || name == "--verify";
    if (!takes_value && value) return refuse(std::string(name) + " takes no value");
    if (takes_value && !value) {
      if (i + 1 >= arguments.size()) return refuse(std::string(name) + " needs a value");
      value = arguments[++i];
    }
    if (name == "--help" || name == "-h") {
      line.action = CommandLine::Action::help;
      return line;
    }
    if (name == "--version") {
      line.action = CommandLine::Action::version;
      return line;
    }
    if (name == "--keys") {
      if (*value == "keypad") {
        line.window.keys = platform::KeyLayout::keypad;
      } else if (*value == "arrows") {
        line.window.keys = platform::KeyLayout::arrows;
      } else {
        return refuse("--keys takes keypad or arrows, not " + quoted(*value));
      }
    } else if (name == "--scale") {
      const auto zoom = whole_number(*value, 1, platform::max_scale);
      if (!zoom) {
        return refuse("--scale takes a whole number from 1 to " +
                      std::to_string(platform::max_scale) + ", not " + quoted(*value));
      }
      line.window.zoom = *zoom;
    } else if (name == "--record" || name == "--replay" || name == "--verify") {
      if (value->empty()) return refuse(std::string(name) + " needs a file's name");
      if (name == "--record") {
        line.record = *value;
      } else {
        const auto action =
            name == "--replay" ? CommandLine::Action::replay : CommandLine::Action::verify;
        if (line.action != CommandLine::Action::play && line.action != action) {
          return refuse("--replay and --verify do not go together");
        }
        line.action = action;
        line.replay_file = *value;
      }
    } else if (name.starts_with("-")) {
      return refuse("unknown option " + quoted(name));
    } else {
      return refuse("the game takes no file or other argument, not " + quoted(name));
    }
  }
  if (!line.record.empty() && line.action != CommandLine::Action::play) {
    return refuse("--record plays a game of its own: it does not go with --replay or --verify");
  }
  return line;
}

}  // namespace app
