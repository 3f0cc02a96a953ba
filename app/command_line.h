// The game's command line: what the player asked for, or why nothing can start.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/sdl/sdl_port.h"

namespace app {

struct CommandLine {
  enum class Action { play, help, version, refuse };
  Action action = Action::play;
  platform::WindowOptions window;  // for play
  std::string error;               // for refuse: the one line that says why, without a prefix
};

// The arguments after the program's name. Each option is given once or again (the last one
// counts), its value after a blank or an equals sign.
[[nodiscard]] CommandLine parse_command_line(std::span<const std::string_view> arguments);

// What --help prints.
[[nodiscard]] std::string usage();

}  // namespace app
