// The real event loop wakes for every event, whichever thread queued it: one pushed by a
// tick's own handler, or one pushed from another thread while the loop sleeps with no timer.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "platform/core/form.h"
#include "platform/sdl/sdl_port.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Ends the test program if the loop never returns, rather than hanging the test run.
class Watchdog {
 public:
  Watchdog()
      : thread_([this] {
          for (int i = 0; i < 100 && !done_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          if (!done_) {
            std::fprintf(stderr, "the event loop did not return within 5 s\n");
            _exit(1);
          }
        }) {}
  ~Watchdog() {
    done_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

void push_quit() {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

// The tests' threads start once the form loads: the game looks its fonts up in a child
// process that it forks before any thread runs, and a thread running at that fork (one
// being started, say) can leave the child waiting for ever on a lock it held.

TEST(Loop, AQuitPushedByATickEndsTheLoopAtOnce) {
  platform::Form form;
  platform::Timer timer;
  form.design({.ClientWidth = 1500, .ClientHeight = 1500});
  form.add(timer, {.Interval = 10, .Enabled = true});
  int ticks = 0;
  Clock::time_point pushed;
  timer.Tick = [&] {
    if (++ticks == 5) {
      pushed = Clock::now();
      push_quit();
    }
  };
  std::optional<Watchdog> watchdog;
  form.Load = [&] { watchdog.emplace(); };
  EXPECT_EQ(platform::run_in_window(form), 0);
  // The loop handles the event before the timer's next tick, or at the latest with it.
  EXPECT_LT(ms_since(pushed), 15.0);
  EXPECT_LE(ticks, 6);
}

TEST(Loop, AQuitPushedFromAnotherThreadWakesALoopWithoutTimers) {
  platform::Form form;
  form.design({.ClientWidth = 1500, .ClientHeight = 1500});
  Clock::time_point pushed;
  std::optional<Watchdog> watchdog;
  std::jthread pusher;  // joined however the test ends
  form.Load = [&] {
    watchdog.emplace();
    pusher = std::jthread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      pushed = Clock::now();
      push_quit();
    });
  };
  EXPECT_EQ(platform::run_in_window(form), 0);
  const Clock::time_point returned = Clock::now();
  if (pusher.joinable()) pusher.join();
  const double waited = std::chrono::duration<double, std::milli>(returned - pushed).count();
  EXPECT_LT(waited, 50.0);
}

}  // namespace
