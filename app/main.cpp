// Swivlet: turn the quadrants until the digits read 1 to 9.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "game/form1.h"
#include "platform/core/say.h"
#include "platform/sdl/process.h"
#include "platform/sdl/sdl_port.h"

namespace {

// Help and the version go to stdout; a stdout that cannot take them fails the status.
int print(const std::string& text) {
  const bool written = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
  return written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return platform::run_or_say([&] {
    if (!platform::prepare_process()) return 1;  // no /dev/null: nowhere safe to write
    const app::CommandLine line = app::parse_command_line(arguments);
    switch (line.action) {
      case app::CommandLine::Action::help:
        return print(app::usage());
      case app::CommandLine::Action::version:
        return print("swivlet " SWIVLET_VERSION "\n");
      case app::CommandLine::Action::refuse:
        platform::say(line.error);
        return 2;
      case app::CommandLine::Action::play:
        break;
    }
    game::Form1 form;
    return platform::run_in_window(form, line.window);
  });
}
