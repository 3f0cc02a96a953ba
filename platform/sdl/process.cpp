// What the game's process asks of the system before it starts: descriptors, address space,
// and no message bus.
#include "platform/sdl/process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cerrno>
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

}  // namespace platform
