// Starts a program on the X display and watches it from outside: the time from exec until
// its window's first frame is on the screen, then its peak memory and its idle CPU time.
//
// The first frame is found by reading the screen: the window is centred on a black root
// (the benchmark's server runs with -br), and a frame is presented whole in one request,
// so the first poll that finds a pixel other than black on the window's middle row marks
// it. Each poll is one XGetImage of that row; the median spacing of the polls, printed as
// poll_us, is the measurement's resolution.
//
// Usage: swivlet_bench_launch WIDTH HEIGHT SETTLE_MS IDLE_MS PROGRAM [ARG...]
// Prints one line of name=value pairs on stdout; exits non-zero when anything fails.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "swivlet_bench_launch: %s\n", message.c_str());
  std::exit(1);
}

// Whether any pixel of the rectangle is not black.
bool painted(Display* display, Window root, int x, int y, int width, int height = 1) {
  XImage* image = XGetImage(display, root, x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) fail("XGetImage failed");
  bool found = false;
  for (int row = 0; row < height && !found; ++row) {
    for (int column = 0; column < width && !found; ++column) {
      found = (XGetPixel(image, column, row) & 0xFFFFFFUL) != 0;
    }
  }
  XDestroyImage(image);
  return found;
}

// VmHWM in kB from /proc/<pid>/status.
long peak_resident_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  fail("no VmHWM for pid " + std::to_string(pid));
}

// Pss in kB from /proc/<pid>/smaps_rollup: resident memory with shared pages divided among
// the processes that share them.
long proportional_kb(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(rollup, line)) {
    if (line.rfind("Pss:", 0) == 0) return std::strtol(line.c_str() + 4, nullptr, 10);
  }
  fail("no Pss for pid " + std::to_string(pid));
}

// utime + stime in clock ticks from /proc/<pid>/stat (all threads).
long cpu_ticks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) fail("cannot read /proc/" + std::to_string(pid) + "/stat");
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  // After the name: state is field 3, utime 14 and stime 15.
  long utime = 0;
  long stime = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14) utime = std::stol(field);
    if (number == 15) stime = std::stol(field);
  }
  return utime + stime;
}

// Time on a CPU in nanoseconds and the number of times a thread was put on a CPU (each a
// wakeup, for a program that sleeps between them), summed over the threads'
// /proc/<pid>/task/*/schedstat.
struct Scheduled {
  long long on_cpu_ns = 0;
  long long runs = 0;
};

Scheduled scheduled(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) fail("cannot list " + tasks);
  Scheduled total;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
    long long on_cpu = 0;
    long long waiting = 0;
    long long runs = 0;
    if (schedstat >> on_cpu >> waiting >> runs) {
      total.on_cpu_ns += on_cpu;
      total.runs += runs;
    }
  }
  closedir(dir);
  return total;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: %s WIDTH HEIGHT SETTLE_MS IDLE_MS PROGRAM [ARG...]\n", argv[0]);
    return 2;
  }
  const int width = std::atoi(argv[1]);
  const int height = std::atoi(argv[2]);
  const int settle_ms = std::atoi(argv[3]);
  const int idle_ms = std::atoi(argv[4]);

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) fail("cannot open the display");
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  // Where SDL puts a centred window on a screen without a window manager.
  const int x = (DisplayWidth(display, screen) - width) / 2;
  const int y = (DisplayHeight(display, screen) - height) / 2;

  // The previous program's window must be gone before the clock starts.
  const auto clear_by = Clock::now() + std::chrono::seconds(5);
  while (painted(display, root, x, y, width, height)) {  // the whole window's place
    if (Clock::now() > clear_by) fail("the screen is not black where the window will be");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  pid_t pid = 0;
  const auto started = Clock::now();
  if (posix_spawn(&pid, argv[5], nullptr, nullptr, argv + 5, environ) != 0) {
    fail(std::string("cannot start ") + argv[5]);
  }

  std::vector<double> spacing;
  auto last = Clock::now();
  auto shown = last;
  for (;;) {
    if (painted(display, root, x, y + height / 2, width)) {
      shown = Clock::now();
      break;
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) fail(std::string(argv[5]) + " ended early");
    const auto now = Clock::now();
    spacing.push_back(ms_between(last, now));
    last = now;
    if (ms_between(started, now) > 10000) {
      kill(pid, SIGKILL);
      fail("no window appeared within 10 s");
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  std::sort(spacing.begin(), spacing.end());
  const double poll_us = spacing.empty() ? 0 : 1000 * spacing[spacing.size() / 2];

  // Nothing more from the poller while the program settles and idles.
  std::this_thread::sleep_until(shown + std::chrono::milliseconds(settle_ms));
  const long hwm_kb = peak_resident_kb(pid);
  const long pss_kb = proportional_kb(pid);
  const long ticks_before = cpu_ticks(pid);
  const Scheduled before = scheduled(pid);
  const auto idle_from = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(idle_ms));
  const long ticks_after = cpu_ticks(pid);
  const Scheduled after = scheduled(pid);
  const double idle_s = ms_between(idle_from, Clock::now()) / 1000;

  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  XCloseDisplay(display);

  const double tick_s = 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  std::printf(
      "startup_ms=%.3f polls=%zu poll_us=%.0f hwm_kb=%ld pss_kb=%ld cpu_pct=%.4f "
      "cpu_pct_schedstat=%.4f wakeups_per_s=%.3f idle_s=%.3f\n",
      ms_between(started, shown), spacing.size() + 1, poll_us, hwm_kb, pss_kb,
      100.0 * static_cast<double>(ticks_after - ticks_before) * tick_s / idle_s,
      100.0 * static_cast<double>(after.on_cpu_ns - before.on_cpu_ns) / 1e9 / idle_s,
      static_cast<double>(after.runs - before.runs) / idle_s, idle_s);
  return 0;
}
