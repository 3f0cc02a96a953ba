// Swivlet's own Form1 in the real window, watched from inside: how many ticks each timer
// gets, how fast the score falls, whether an idle window repaints, and how long a turn
// takes from the key's arrival in the event loop to the frame that shows it.
//
// Phases, timed from the first frame: settle, then idle (no input: ticks, score and
// repaints are counted), then turns (keypad 5 and 7 alternately, pushed as SDL key events
// from a thread at a steady rate), then Timer4: the game enables Timer4 only on a solve and
// its first tick ends the game, so for this phase alone its handler is replaced by a counter
// and it is enabled, to measure the spacing the runtime gives it. Then the program quits.
//
// Usage: swivlet_bench_instrumented SETTLE_MS IDLE_MS TURNS TURN_SPACING_US TIMER4_MS
// Prints name=value lines on stdout.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "game/form1.h"
#include "platform/platform_error.h"
#include "platform/sdl/sdl_backend.h"

namespace {

using Clock = std::chrono::steady_clock;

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
  int timer4_ms = 10000;
};

enum class Phase { settle, idle, turns, timer4, done };

using Board = std::array<int, 9>;

// The board after turning a quadrant (1 … 4) a quarter: clockwise moves top-left to
// top-right, top-right to bottom-right, bottom-right to bottom-left, bottom-left to top-left.
Board turned(Board board, int quadrant, bool clockwise) {
  const int first = quadrant <= 2 ? quadrant - 1 : quadrant;  // index of the top-left cell
  const int tl = first, tr = first + 1, bl = first + 3, br = first + 4;
  const Board was = board;
  if (clockwise) {
    board[tr] = was[tl], board[br] = was[tr], board[bl] = was[br], board[tl] = was[bl];
  } else {
    board[tl] = was[tr], board[bl] = was[tl], board[br] = was[bl], board[tr] = was[br];
  }
  return board;
}

class Bench final : public platform::WindowObserver {
 public:
  Bench(game::Form1& form, Settings settings) : form_(form), settings_(settings) {
    std::array<platform::Timer*, 5> timers{&form.Timer1, &form.Timer2, &form.Timer3, &form.Timer4,
                                           &form.Timer5};
    for (std::size_t i = 0; i < timers.size(); ++i) {
      std::function<void()> original = timers[i]->Tick;
      timers[i]->Tick = [this, i, original] {
        if (phase_ == Phase::idle) idle_ticks_[i].push_back(Clock::now());
        if (original) original();
        step();
      };
    }
  }

  ~Bench() override {
    if (pusher_.joinable()) pusher_.join();
  }

  void shown(SDL_Window* /*window*/) override {
    shown_ = Clock::now();
    phase_ = Phase::settle;
  }

  void event_arrived(const SDL_Event& event) override {
    if (event.type != SDL_KEYDOWN) return;
    const auto now = Clock::now();
    const std::size_t index = arrived_++;
    if (index < push_times_.size()) push_to_arrival_.push_back(ms_between(push_times_[index], now));
    pending_.push_back({index, now});
  }

  void presented() override {
    const auto now = Clock::now();
    if (phase_ == Phase::idle) ++idle_presents_;
    for (const Pending& key : pending_) {
      arrival_to_present_.push_back(ms_between(key.arrival, now));
      if (key.index < push_times_.size()) {
        push_to_present_.push_back(ms_between(push_times_[key.index], now));
      }
    }
    pending_.clear();
  }

  [[nodiscard]] bool finished() const { return phase_ == Phase::done; }
  void report() const;

 private:
  struct Pending {
    std::size_t index;
    Clock::time_point arrival;
  };

  // Moves the phases on; runs on the event loop's thread, from every tick.
  void step() {
    const auto now = Clock::now();
    const double since_shown = ms_between(shown_, now);
    switch (phase_) {
      case Phase::settle:
        if (since_shown >= settings_.settle_ms) {
          phase_ = Phase::idle;
          idle_from_ = now;
          score_from_ = form_.score;
        }
        break;
      case Phase::idle:
        if (ms_between(idle_from_, now) >= settings_.idle_ms) {
          idle_to_ = now;
          score_to_ = form_.score;
          start_turns();
        }
        break;
      case Phase::turns:
        if (pushed_all_ && arrived_ == static_cast<std::size_t>(settings_.turns) &&
            pending_.empty()) {
          start_timer4();
        }
        break;
      case Phase::timer4:  // Timer4's own ticks end this phase
        break;
      case Phase::done:
        break;
    }
  }

  void start_turns() {
    // Alternate turns go back and forth between two boards; neither may be solved, or the
    // game would end. The scramble is not solved, so start with the turn that does not solve.
    const Board board{form_.cell1, form_.cell2, form_.cell3, form_.cell4, form_.cell5,
                      form_.cell6, form_.cell7, form_.cell8, form_.cell9};
    constexpr Board solved{1, 2, 3, 4, 5, 6, 7, 8, 9};
    const bool clockwise_first = turned(board, form_.quadrant, true) != solved;
    push_times_.resize(static_cast<std::size_t>(settings_.turns));
    phase_ = Phase::turns;
    pusher_ = std::thread([this, clockwise_first] {
      const auto from = Clock::now();
      for (int i = 0; i < settings_.turns; ++i) {
        std::this_thread::sleep_until(from +
                                      std::chrono::microseconds(settings_.turn_spacing_us) * i);
        const bool clockwise = (i % 2 == 0) == clockwise_first;
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.state = SDL_PRESSED;
        key.key.keysym.scancode = clockwise ? SDL_SCANCODE_KP_5 : SDL_SCANCODE_KP_7;
        key.key.keysym.sym = clockwise ? SDLK_KP_5 : SDLK_KP_7;
        key.key.keysym.mod = KMOD_NUM;
        push_times_[static_cast<std::size_t>(i)] = Clock::now();
        SDL_PushEvent(&key);
      }
      pushed_all_ = true;
    });
  }

  void start_timer4() {
    timer4_ticks_.reserve(static_cast<std::size_t>(settings_.timer4_ms / 10 + 100));
    // The phase ends on Timer4's own tick, so that the window holds whole intervals.
    form_.Timer4.Tick = [this] {
      const auto now = Clock::now();
      timer4_ticks_.push_back(now);
      if (phase_ == Phase::timer4 && ms_between(timer4_from_, now) >= settings_.timer4_ms) {
        timer4_to_ = now;
        form_.Timer4.Enabled(false);
        phase_ = Phase::done;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
      }
    };
    phase_ = Phase::timer4;
    timer4_from_ = Clock::now();
    form_.Timer4.Enabled(true);
  }

  game::Form1& form_;
  Settings settings_;
  std::atomic<Phase> phase_{Phase::settle};
  Clock::time_point shown_ = Clock::now();
  Clock::time_point idle_from_, idle_to_, timer4_from_, timer4_to_;
  int score_from_ = 0, score_to_ = 0;
  std::array<std::vector<Clock::time_point>, 5> idle_ticks_;
  std::vector<Clock::time_point> timer4_ticks_;
  int idle_presents_ = 0;
  std::vector<Clock::time_point> push_times_;
  std::atomic<bool> pushed_all_{false};
  std::size_t arrived_ = 0;
  std::vector<Pending> pending_;
  std::vector<double> push_to_arrival_, arrival_to_present_, push_to_present_;
  std::thread pusher_;
};

// Ticks per second over a window, and the median and largest spacing between ticks.
void print_timer(const char* name, int interval_ms, bool enabled,
                 const std::vector<Clock::time_point>& ticks, double window_s) {
  std::vector<double> spacing;
  for (std::size_t i = 1; i < ticks.size(); ++i)
    spacing.push_back(ms_between(ticks[i - 1], ticks[i]));
  const int spacing_ms = std::max(interval_ms, 10);
  std::printf("%s_nominal_per_s=%.3f\n", name, enabled ? 1000.0 / spacing_ms : 0.0);
  std::printf("%s_per_s=%.3f\n", name, static_cast<double>(ticks.size()) / window_s);
  std::printf("%s_spacing_p50_ms=%.3f\n", name, quantile(spacing, 0.5));
  std::printf("%s_spacing_max_ms=%.3f\n", name,
              spacing.empty() ? 0.0 : *std::max_element(spacing.begin(), spacing.end()));
}

void Bench::report() const {
  const double idle_s = ms_between(idle_from_, idle_to_) / 1000;
  std::printf("idle_s=%.3f\n", idle_s);
  const std::array<const platform::Timer*, 5> timers{&form_.Timer1, &form_.Timer2, &form_.Timer3,
                                                     &form_.Timer4, &form_.Timer5};
  // Timer2 is on from about a second after start, Timer4 only after a solve.
  const std::array<bool, 5> enabled_while_idle{true, true, true, false, true};
  for (std::size_t i = 0; i < timers.size(); ++i) {
    const std::string name = "timer" + std::to_string(i + 1);
    print_timer(name.c_str(), timers[i]->Interval(), enabled_while_idle[i], idle_ticks_[i], idle_s);
  }
  std::printf("score_per_s=%.3f\n", (score_from_ - score_to_) / idle_s);
  std::printf("idle_repaints=%d\n", idle_presents_);
  print_timer("timer4_enabled", form_.Timer4.Interval(), true, timer4_ticks_,
              ms_between(timer4_from_, timer4_to_) / 1000);
  std::printf("turns=%zu\n", arrival_to_present_.size());
  std::printf("latency_p50_ms=%.4f\nlatency_p99_ms=%.4f\nlatency_max_ms=%.4f\n",
              quantile(arrival_to_present_, 0.5), quantile(arrival_to_present_, 0.99),
              quantile(arrival_to_present_, 1.0));
  std::printf("push_to_arrival_p50_ms=%.4f\npush_to_arrival_p99_ms=%.4f\n",
              quantile(push_to_arrival_, 0.5), quantile(push_to_arrival_, 0.99));
  std::printf("push_to_present_p50_ms=%.4f\npush_to_present_p99_ms=%.4f\n",
              quantile(push_to_present_, 0.5), quantile(push_to_present_, 0.99));
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s SETTLE_MS IDLE_MS TURNS TURN_SPACING_US TIMER4_MS\n", argv[0]);
    return 2;
  }
  Settings settings{std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                    std::atoi(argv[5])};
  try {
    game::Form1 form;
    Bench bench(form, settings);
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
