// The desktop game's process set-up, in one ordered sequence.
#include "platform/sdl/process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/core/platform_error.h"

namespace platform {

namespace {

// Descriptors the game holds at once, with room to spare: measured, it holds 5 of its own
// when its window is up (the standard streams and SDL's two X connections), a font
// file and fontconfig's files while it looks the font up, and a box or the beep adds a few.
constexpr int descriptors_needed = 24;

// Address space the game needs, with room to spare: it starts within 80 MB here, and below
// 60 MB fontconfig crashes when an allocation fails instead of reporting it.
constexpr rlim_t address_space_needed = rlim_t{128} << 20;

std::string megabytes(rlim_t bytes) {
  return std::to_string(bytes >> 20) + " MB";
}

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

// A pipe on stderr whose reader has gone makes a write fail instead of ending the game.
void ignore_broken_pipes() {
  std::signal(SIGPIPE, SIG_IGN);
}

// SIGTERM, SIGINT and SIGHUP (the terminal or the session has gone) end the game at once, also
// while a message box is open. The game keeps nothing to save or flush, so ending the process
// here is a clean end: the X server takes the game's windows, the box's too, away with its
// connection.
extern "C" void end_on_signal(int /*signal*/) {
  _exit(0);
}

void install_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = end_on_signal;
  sigemptyset(&action.sa_mask);
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) sigaction(number, &action, nullptr);
}

// SDL's X11 keyboard opens an input method, which makes Xlib read and parse the locale's
// Compose table (half a megabyte of text, a third of the start-up time). The game reads
// keys by scancode and takes no text, so it gives Xlib an empty table. The environment is
// not safe to change while another thread reads it.
void skip_the_compose_table() {
  setenv("XCOMPOSEFILE", "/dev/null", 1);
}

}  // namespace

void check_resource_limits() {
  // Free descriptors, counted by taking them: the limit alone does not tell how many of them
  // are already open.
  std::array<int, descriptors_needed> taken{};
  int count = 0;
  int error = 0;
  for (; count < descriptors_needed; ++count) {
    taken[static_cast<std::size_t>(count)] = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (taken[static_cast<std::size_t>(count)] < 0) {
      error = errno;
      break;
    }
  }
  for (int i = 0; i < count; ++i) close(taken[static_cast<std::size_t>(i)]);
  if (error == EMFILE || error == ENFILE) {
    throw PlatformError("too many open files: the game needs " +
                        std::to_string(descriptors_needed) + " free file descriptors, and " +
                        (error == EMFILE ? "the limit (ulimit -n) leaves "
                                         : "the system's open file table leaves ") +
                        std::to_string(count));
  }

  for (const auto& [resource, name] : {std::pair{RLIMIT_AS, "address space (ulimit -v)"},
                                       std::pair{RLIMIT_DATA, "data size (ulimit -d)"}}) {
    rlimit limit{};
    if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < address_space_needed) {
      throw PlatformError(std::string("not enough memory: the limit on ") + name + " is " +
                          megabytes(limit.rlim_cur) + ", and the game needs " +
                          megabytes(address_space_needed));
    }
  }
}

void keep_off_the_message_bus() {
  // An address of a kind libdbus does not connect to: every connection fails at once.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "disabled:", 1);
}

bool prepare_process() {
  static bool prepared = false;  // once: main() asks before the command line, the window again
  if (prepared) return true;
  // The streams first: every later step may write a line to stderr. Then the limits, before
  // any library meets them; the environment (the bus, the Compose table) before the font
  // lookup's child process and SDL's threads read it.
  if (!open_closed_standard_streams()) return false;
  using Step = void (*)();
  constexpr std::array<Step, 5> steps{ignore_broken_pipes, check_resource_limits,
                                      keep_off_the_message_bus, install_signal_handlers,
                                      skip_the_compose_table};
  for (const Step step : steps) step();
  prepared = true;
  return true;
}

}  // namespace platform
