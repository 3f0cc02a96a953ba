// Swivlet: turn the quadrants until the digits read 1 to 9.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "game/form1.h"
#include "platform/platform_error.h"
#include "platform/sdl/display.h"
#include "platform/sdl/sdl_backend.h"

namespace {

// Standard input, output and error that were closed when the game started are opened on
// /dev/null. Otherwise the next descriptor the game opens (its X connection) would take their
// number, and any library's warning to stderr would go into the X protocol stream.
bool open_closed_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower descriptors are open by now, so /dev/null takes exactly this one.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd) return false;
  }
  return true;
}

// One line on stderr: the message with anything that would break the line escaped.
void say(const std::string& message) {
  const std::string line = "swivlet: " + platform::printable(message, 400) + "\n";
  // A stderr that cannot take it (closed pipe, full disk) leaves the status as it is.
  (void)!write(STDERR_FILENO, line.data(), line.size());
}

// Help and the version go to stdout; a stdout that cannot take them fails the status.
int print(const std::string& text) {
  const bool written = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
  return written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (!open_closed_standard_streams()) return 1;  // no /dev/null: nowhere safe to write
  // A pipe on stderr whose reader has gone makes a write fail instead of ending the game.
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const app::CommandLine line = app::parse_command_line(arguments);
  switch (line.action) {
    case app::CommandLine::Action::help:
      return print(app::usage());
    case app::CommandLine::Action::version:
      return print("swivlet " SWIVLET_VERSION "\n");
    case app::CommandLine::Action::refuse:
      say(line.error);
      return 2;
    case app::CommandLine::Action::play:
      break;
  }
  try {
    game::Form1 form;
    return platform::run_in_window(form, line.window);
  } catch (const platform::PlatformError& error) {
    say(error.what());
  } catch (const std::bad_alloc&) {
    say("out of memory");
  } catch (const std::exception& error) {
    say(std::string("internal error: ") + error.what());
  }
  return 1;
}
