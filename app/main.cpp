// Swivlet: turn the quadrants until the digits read 1 to 9.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "game/form1.h"
#include "platform/core/say.h"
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

}  // namespace

int main() {
  if (!open_closed_standard_streams()) return 1;  // no /dev/null: nowhere safe to write
  // A pipe on stderr whose reader has gone makes a write fail instead of ending the game.
  std::signal(SIGPIPE, SIG_IGN);
  return platform::run_or_say([] {
    game::Form1 form;
    return platform::run_in_window(form);
  });
}
