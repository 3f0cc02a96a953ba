// Loaded into the game (LD_PRELOAD) by the hostile-environment tests, to make a hostile
// environment the system cannot be asked for, and to watch the game from inside:
//   SWIVLET_PRELOAD_NO_PROCESSES=1 no process and no thread can be started (fork and
//                                  pthread_create: EAGAIN), as under a process limit that
//                                  the root user is not held to;
//   SWIVLET_PRELOAD_FC_DELAY_MS=N  fontconfig takes N ms longer to load its configuration;
//   SWIVLET_PRELOAD_KEYMAP_DELAY_MS=N  every ask for the keys held down (XQueryKeymap) takes
//                                  N ms longer, as under load;
//   SWIVLET_PRELOAD_REPORT=FILE    every call that is not thread-safe (setlocale with a
//                                  locale, setenv, unsetenv, putenv) made by another thread
//                                  while a thread is inside fontconfig's loading is written
//                                  to FILE, one line each.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>

struct _FcConfig;
struct _XDisplay;

namespace {

std::atomic<int> inside{0};                  // threads inside fontconfig's loading
std::atomic<pthread_t> loader{pthread_t{}};  // the last of them

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Waits the milliseconds that the variable says, if it is set.
void pause_for(const char* variable) {
  if (const char* delay = std::getenv(variable)) {
    const long ms = std::strtol(delay, nullptr, 10);
    const timespec pause{ms / 1000, (ms % 1000) * 1000000};
    nanosleep(&pause, nullptr);
  }
}

void note(const char* call) {
  const char* report = std::getenv("SWIVLET_PRELOAD_REPORT");
  if (report == nullptr || inside.load() == 0 || pthread_equal(loader.load(), pthread_self())) {
    return;
  }
  const int fd = open(report, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  (void)!write(fd, call, std::strlen(call));
  (void)!write(fd, "\n", 1);
  close(fd);
}

}  // namespace

extern "C" {

pid_t fork() {
  if (std::getenv("SWIVLET_PRELOAD_NO_PROCESSES") != nullptr) {
    errno = EAGAIN;
    return -1;
  }
  using Fork = pid_t (*)();
  static const auto real = next<Fork>("fork");
  return real();
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                   void* argument) {
  if (std::getenv("SWIVLET_PRELOAD_NO_PROCESSES") != nullptr) return EAGAIN;
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto real = next<Create>("pthread_create");
  return real(thread, attr, start, argument);
}

_FcConfig* FcInitLoadConfigAndFonts() {
  loader.store(pthread_self());
  ++inside;
  pause_for("SWIVLET_PRELOAD_FC_DELAY_MS");
  using Load = _FcConfig* (*)();
  static const auto real = next<Load>("FcInitLoadConfigAndFonts");
  _FcConfig* config = real();
  --inside;
  return config;
}

int XQueryKeymap(_XDisplay* display, char keys[32]) {
  pause_for("SWIVLET_PRELOAD_KEYMAP_DELAY_MS");
  using Query = int (*)(_XDisplay*, char*);
  static const auto real = next<Query>("XQueryKeymap");
  return real(display, keys);
}

char* setlocale(int category, const char* locale) {
  if (locale != nullptr) note("setlocale");
  using Set = char* (*)(int, const char*);
  static const auto real = next<Set>("setlocale");
  return real(category, locale);
}

int setenv(const char* name, const char* value, int overwrite) {
  note("setenv");
  using Set = int (*)(const char*, const char*, int);
  static const auto real = next<Set>("setenv");
  return real(name, value, overwrite);
}

int unsetenv(const char* name) {
  note("unsetenv");
  using Unset = int (*)(const char*);
  static const auto real = next<Unset>("unsetenv");
  return real(name);
}

int putenv(char* entry) {
  note("putenv");
  using Put = int (*)(char*);
  static const auto real = next<Put>("putenv");
  return real(entry);
}

}  // extern "C"
