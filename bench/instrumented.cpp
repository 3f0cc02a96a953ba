// Swivlet's own Form1 in the real window, watched from inside: how often the loop wakes while
// the player thinks, whether every tick comes (counted at a key, which first sees every tick
// due before it, against the 10 ms slots elapsed since the start), whether an idle window
// repaints, how long a turn takes from the key's arrival to the frame that shows it, and how
// long the solving key takes to bring the beep.
//
// A controller thread plays the player, pushing SDL events at set times; everything else is
// recorded on the loop's thread through the observer hook and the timers' handlers:
//   1. a probe key (one the game ignores), then 2 s to settle, then an idle spell: the loop's
//      wakeups and the repaints are counted; a probe key ends it;
//   2. turns: keypad 5 and 7 alternately at a steady rate; then a probe key;
//   3. the process stopped by SIGSTOP for 3 s and continued; a second later a probe key;
//   4. 5 s of quiet, then the board's shortest solve typed key by key. The solved check's
//      beep is timed from the last key's arrival; the end timer's first tick records the
//      score and ends the run (its handler is replaced: no box is shown).
//
// Usage: swivlet_bench_instrumented SETTLE_MS IDLE_MS TURNS TURN_SPACING_US STOP_MS
// Prints name=value lines on stdout.
#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/form1.h"
#include "platform/core/platform_error.h"
#include "platform/sdl/sdl_port.h"
#include "reliability/board_model.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace key = reliability::key;

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

double quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
  return values[at];
}

struct Settings {
  int settle_ms = 2000;
  int idle_ms = 10000;
  int turns = 3000;
  int turn_spacing_us = 4000;
  int stop_ms = 3000;
};

constexpr SDL_Scancode probe_scancode = SDL_SCANCODE_A;  // 'A': no key of the game's

SDL_Scancode scancode(int virtual_key) {
  switch (virtual_key) {
    case key::down:
      return SDL_SCANCODE_KP_2;
    case key::left:
      return SDL_SCANCODE_KP_4;
    case key::clockwise:
      return SDL_SCANCODE_KP_5;
    case key::right:
      return SDL_SCANCODE_KP_6;
    case key::counterclockwise:
      return SDL_SCANCODE_KP_7;
    case key::up:
      return SDL_SCANCODE_KP_8;
    default:
      return SDL_SCANCODE_UNKNOWN;
  }
}

void push_key(SDL_Scancode code) {
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.state = SDL_PRESSED;
  key.key.keysym.scancode = code;
  key.key.keysym.sym = SDL_GetKeyFromScancode(code);
  key.key.keysym.mod = KMOD_NUM;
  SDL_PushEvent(&key);
}

// What a probe key saw when the game handled it: every tick due before its arrival.
struct Probe {
  Clock::time_point arrival;
  std::array<long, 5> ticks{};  // Timer1 … Timer5 so far
  int score = 0;
};

class Bench final : public platform::WindowObserver {
 public:
  Bench(game::Form1& form, Settings settings, const reliability::Solver& solver)
      : form_(form), settings_(settings), solver_(solver) {
    wakeups_.reserve(1 << 16);
    const std::array<platform::Timer*, 5> timers{&form.Timer1, &form.Timer2, &form.Timer3,
                                                 &form.Timer4, &form.Timer5};
    for (std::size_t i = 0; i < timers.size(); ++i) {
      timers[i]->Tick = [this, i, original = timers[i]->Tick] {
        ++ticks_[i];
        if (original) original();
      };
    }
    // The start of the timers' schedule: they count from the moment Load returns.
    form.Load = [this, original = form.Load] {
      original();
      loaded_ = Clock::now();
      // Alternate turns go back and forth between two boards; neither may be solved, or the
      // check would end the run. The scramble is not solved: start with the turn that does
      // not solve it.
      const reliability::Board board{form_.cell1, form_.cell2, form_.cell3,
                                     form_.cell4, form_.cell5, form_.cell6,
                                     form_.cell7, form_.cell8, form_.cell9};
      clockwise_first_ = reliability::turned(board, form_.quadrant, true) != reliability::solved;
    };
    form.KeyDown = [this, original = form.KeyDown](platform::Integer& code,
                                                   platform::Integer shift) {
      if (code == 'A') probes_.push_back({last_key_arrival_, ticks_, form_.score});
      original(code, shift);
    };
    // The end timer's first tick, after the solve: record and end, without the boxes.
    form.Timer4.Tick = [this] {
      ++ticks_[3];
      end_tick_ = Clock::now();
      end_score_ = form_.score;
      form_.Timer4.Enabled(false);
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    };
  }

  ~Bench() override {
    if (controller_.joinable()) controller_.join();
  }

  void shown(SDL_Window* /*window*/) override {
    shown_ = Clock::now();
    controller_ = std::thread([this] { play(); });
  }

  void woke() override { wakeups_.push_back(Clock::now()); }

  void event_arrived(const SDL_Event& event) override {
    const auto now = Clock::now();
    if (event.type == solve_event_) {
      plan_solve();
      return;
    }
    if (event.type != SDL_KEYDOWN) return;
    last_key_arrival_ = now;
    if (event.key.keysym.scancode == probe_scancode) return;
    const std::size_t index = arrived_++;
    if (index < push_times_.size()) push_to_arrival_.push_back(ms_between(push_times_[index], now));
    pending_.push_back({index, now});
  }

  void presented() override {
    const auto now = Clock::now();
    presents_.push_back(now);
    for (const Pending& key : pending_) {
      if (key.index < push_times_.size()) {
        arrival_to_present_.push_back(ms_between(key.arrival, now));
        push_to_present_.push_back(ms_between(push_times_[key.index], now));
      }
    }
    pending_.clear();
  }

  void beeped() override {
    if (beep_ == Clock::time_point{}) {
      beep_ = Clock::now();
      beep_after_key_ = last_key_arrival_;
    }
  }

  [[nodiscard]] bool finished() const { return end_tick_ != Clock::time_point{}; }
  void report() const;

 private:
  struct Pending {
    std::size_t index;
    Clock::time_point arrival;
  };

  void sleep_until_ms(double ms_after_shown) const {
    std::this_thread::sleep_until(
        shown_ + std::chrono::microseconds(static_cast<long long>(ms_after_shown * 1000)));
  }

  // The player, on a thread of its own: events only, the game is touched on the loop's thread.
  void play() {
    double at = 0;
    push_key(probe_scancode);  // the last key before the idle spell
    at += settings_.settle_ms;
    sleep_until_ms(at);
    idle_from_ = Clock::now();
    at += settings_.idle_ms;
    sleep_until_ms(at);
    idle_to_ = Clock::now();
    push_key(probe_scancode);
    at += 200;
    sleep_until_ms(at);

    // Turns, from the start board (the probe keys change nothing).
    push_times_.resize(static_cast<std::size_t>(settings_.turns));
    const auto from = Clock::now();
    for (int i = 0; i < settings_.turns; ++i) {
      std::this_thread::sleep_until(from +
                                    std::chrono::microseconds(settings_.turn_spacing_us) * i);
      push_times_[static_cast<std::size_t>(i)] = Clock::now();
      const bool clockwise = (i % 2 == 0) == clockwise_first_;
      push_key(clockwise ? SDL_SCANCODE_KP_5 : SDL_SCANCODE_KP_7);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    push_key(probe_scancode);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));

    // Stopped and continued, as by a job-control stop or a debugger.
    const std::string resume = "sleep " + std::to_string(settings_.stop_ms / 1000.0) +
                               "; kill -CONT " + std::to_string(getpid());
    const char* argv[] = {"/bin/sh", "-c", resume.c_str(), nullptr};
    pid_t waker = 0;
    const int spawned =
        posix_spawn(&waker, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ);
    if (spawned == 0) {
      stopped_ = Clock::now();
      kill(getpid(), SIGSTOP);  // the whole process stops, this thread too, soon after
      waitpid(waker, nullptr, 0);
      continued_ = Clock::now();
    } else {
      std::fprintf(stderr, "swivlet_bench_instrumented: cannot start /bin/sh: %s\n",
                   std::strerror(spawned));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    push_key(probe_scancode);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    // Quiet, then the solve, typed at a player's pace.
    std::this_thread::sleep_for(std::chrono::milliseconds(5000));
    SDL_Event solve{};
    solve.type = solve_event_;
    SDL_PushEvent(&solve);
    while (!solve_ready_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (const int code : solve_keys_) {
      push_key(scancode(code));
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
  }

  // On the loop's thread: the board as it stands, solved by the shortest sequence.
  void plan_solve() {
    const reliability::Board board{form_.cell1, form_.cell2, form_.cell3, form_.cell4, form_.cell5,
                                   form_.cell6, form_.cell7, form_.cell8, form_.cell9};
    solve_keys_ = reliability::solving_keys(solver_, board, form_.quadrant);
    solve_ready_ = true;
  }

  game::Form1& form_;
  Settings settings_;
  const reliability::Solver& solver_;
  const Uint32 solve_event_ = SDL_RegisterEvents(1);
  Clock::time_point shown_, loaded_, idle_from_, idle_to_, stopped_, continued_;
  Clock::time_point last_key_arrival_, beep_, beep_after_key_, end_tick_;
  int end_score_ = 0;
  bool clockwise_first_ = true;
  std::array<long, 5> ticks_{};
  std::vector<Probe> probes_;
  std::vector<Clock::time_point> wakeups_, presents_;
  std::vector<Clock::time_point> push_times_;
  std::size_t arrived_ = 0;
  std::vector<Pending> pending_;
  std::vector<double> push_to_arrival_, arrival_to_present_, push_to_present_;
  std::vector<int> solve_keys_;
  std::atomic<bool> solve_ready_{false};
  std::thread controller_;
};

long count_between(const std::vector<Clock::time_point>& times, Clock::time_point from,
                   Clock::time_point to) {
  return std::count_if(times.begin(), times.end(),
                       [&](Clock::time_point t) { return t >= from && t < to; });
}

void Bench::report() const {
  const double idle_s = ms_between(idle_from_, idle_to_) / 1000;
  std::printf("idle_s=%.3f\n", idle_s);
  std::printf("idle_wakeups_per_s=%.3f\n",
              static_cast<double>(count_between(wakeups_, idle_from_, idle_to_)) / idle_s);
  std::printf("idle_repaints=%ld\n", count_between(presents_, idle_from_, idle_to_));
  // At each probe: the ticks of the 10 ms timers against the 10 ms slots since the start.
  const char* names[] = {"idle", "after_keys", "after_stop"};
  for (std::size_t p = 1; p < probes_.size() && p <= 3; ++p) {
    const Probe& probe = probes_[p];
    const long slots = static_cast<long>(std::floor(ms_between(loaded_, probe.arrival) / 10));
    std::printf("%s_slots=%ld\n", names[p - 1], slots);
    for (const std::size_t timer : {0U, 1U, 4U}) {
      std::printf("%s_timer%zu_ticks=%ld\n", names[p - 1], timer + 1, probe.ticks[timer]);
    }
    std::printf("%s_score=%d\n%s_score_predicted=%ld\n", names[p - 1], probe.score, names[p - 1],
                5000 - 2 * slots);
  }
  std::printf("stop_ms=%.1f\n", ms_between(stopped_, continued_));
  std::printf("turns=%zu\n", arrival_to_present_.size());
  std::printf("latency_p50_ms=%.4f\nlatency_p99_ms=%.4f\nlatency_max_ms=%.4f\n",
              quantile(arrival_to_present_, 0.5), quantile(arrival_to_present_, 0.99),
              quantile(arrival_to_present_, 1.0));
  std::printf("push_to_arrival_p50_ms=%.4f\npush_to_arrival_p99_ms=%.4f\n",
              quantile(push_to_arrival_, 0.5), quantile(push_to_arrival_, 0.99));
  std::printf("push_to_present_p50_ms=%.4f\npush_to_present_p99_ms=%.4f\n",
              quantile(push_to_present_, 0.5), quantile(push_to_present_, 0.99));
  std::printf("solve_keys=%zu\n", solve_keys_.size());
  std::printf("solving_key_to_beep_ms=%.3f\n", ms_between(beep_after_key_, beep_));
  const long end_slots = static_cast<long>(std::floor(ms_between(loaded_, end_tick_) / 10));
  std::printf("end_score=%d\nend_score_predicted=%ld\n", end_score_, 5000 - 2 * end_slots);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s SETTLE_MS IDLE_MS TURNS TURN_SPACING_US STOP_MS\n", argv[0]);
    return 2;
  }
  Settings settings{std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                    std::atoi(argv[5])};
  try {
    const reliability::Solver solver;
    game::Form1 form;
    Bench bench(form, settings, solver);
    const int status = platform::run_in_window(form, &bench);
    if (status != 0 || !bench.finished()) {
      std::fprintf(stderr, "swivlet_bench_instrumented: the game ended before the benchmark did\n");
      return 1;
    }
    bench.report();
  } catch (const platform::PlatformError& error) {
    std::fprintf(stderr, "swivlet_bench_instrumented: %s\n", error.what());
    return 1;
  }
  return 0;
}
