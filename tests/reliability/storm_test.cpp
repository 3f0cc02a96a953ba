// The event storm: a seeded stream of keys and clock steps on the headless game, with the
// game's invariants and the effect of every event checked after each one.
//
// Usage: swivlet_storm [--seed S] [--events N] [--trace-from K]
// Without --events, SWIVLET_STORM_EVENTS or else 100 000 events (the sanitizer run asks for
// a million).
//
// Each event is a key (any code 0 … 255 but Escape, any Shift state 0 … 7, the game's own
// keys weighted up), a step of the virtual clock of 0 … 50 ms, now and then a quiet spell of
// one to three seconds (the game's tolerant timers may then wait) or a stall of the clock
// (the loop busy: the next step or key replays the overdue ticks). Now and then
// the stream plays the shortest solve of the board; the game must then end with its two
// messages and status 0, and a new game goes on with the stream. Keys are hammered and the
// clock is moved while every message box is open: nothing may reach the game.
//
// The stream runs in a child process. When it fails (a broken invariant, a crash, a
// sanitizer's report, a leak found at exit) the parent replays prefixes of the stream in
// fresh children, bisecting, and prints the seed and the shortest prefix that fails.
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include "board_model.h"
#include "faces.h"
#include "game/form1.h"
#include "platform/headless/headless_port.h"

namespace {

using reliability::Board;
namespace key = reliability::key;

constexpr int lowest_score = -32768;
constexpr int start_score = 5000;
constexpr platform::Milliseconds score_spacing = 10;         // Timer5
constexpr platform::Milliseconds solved_check_armed = 1000;  // Timer3 arms Timer2

struct Event {
  enum class Kind { key, advance, stall } kind = Kind::key;
  int code = 0;                   // key
  int shift = 0;                  // key
  platform::Milliseconds ms = 0;  // advance, stall
};

std::string describe(const Event& event) {
  switch (event.kind) {
    case Event::Kind::key:
      return "key " + std::to_string(event.code) + " shift " + std::to_string(event.shift);
    case Event::Kind::advance:
      return "advance " + std::to_string(event.ms) + " ms";
    case Event::Kind::stall:
      return "stall " + std::to_string(event.ms) + " ms";
  }
  return "?";
}

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void expect(bool condition, const std::string& what) {
  if (!condition) throw Failure(what);
}

// The same, with the description made only when the check fails (the checks run after every
// event).
template <typename Describe>
requires std::invocable<Describe>
void expect(bool condition, Describe&& describe) {
  if (!condition) throw Failure(describe());
}

// What the player can tell of the game between events.
struct Snapshot {
  Board board{};
  int quadrant = 0;
  int score = 0;
  int colourstep = 0;
  std::size_t messages = 0;

  bool operator==(const Snapshot&) const = default;
};

std::string show(const Board& board) {
  std::string text;
  for (const int value : board) text += std::to_string(value);
  return text;
}

std::string show(const Snapshot& s) {
  return "board " + show(s.board) + " quadrant " + std::to_string(s.quadrant) + " score " +
         std::to_string(s.score) + " colourstep " + std::to_string(s.colourstep) + " messages " +
         std::to_string(s.messages);
}

struct Totals {
  long events = 0;
  long keys = 0;
  long clock_steps = 0;
  long games_solved = 0;
  long games_at_lowest_score = 0;
  long box_keys = 0;
};

class Storm {
 public:
  Storm(std::uint64_t seed, const reliability::Solver& solver) : random_(seed), solver_(solver) {
    start_game();
  }

  // Plays the next event and checks the game after it; throws Failure when something is
  // wrong. `announce` sees the event before it is played.
  template <typename Announce>
  void step(Announce&& announce) {
    const Event event = next_event();
    announce(event);
    const Snapshot before = snapshot();
    const platform::Milliseconds time_before = game_->backend.now();
    ++totals_.events;
    switch (event.kind) {
      case Event::Kind::key:
        ++totals_.keys;
        game_->backend.press(static_cast<platform::Integer>(event.code),
                             static_cast<platform::Integer>(event.shift));
        break;
      case Event::Kind::advance:
        ++totals_.clock_steps;
        game_->backend.advance(event.ms);
        break;
      case Event::Kind::stall:
        ++totals_.clock_steps;
        game_->backend.stall(event.ms);
        break;
    }
    expect(box_fault_.empty(), box_fault_);
    check_invariants();
    if (game_->backend.ended()) {
      check_end();
      start_game();
    } else {
      check_effect(event, before, time_before);
    }
  }

  [[nodiscard]] const Totals& totals() const { return totals_; }
  [[nodiscard]] long game_number() const { return games_; }
  [[nodiscard]] platform::Milliseconds now() { return game_->backend.now(); }

 private:
  // The backend is destroyed before the form: its runtime lets go of the form then.
  struct Game {
    game::Form1 form;
    platform::HeadlessPort backend{testing_support::desktop_faces()};
  };

  int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(random_); }

  void start_game() {
    game_ = std::make_unique<Game>();
    game_->backend.on_message = [this](const std::string&) { hammer_box(); };
    game_->backend.load(game_->form);
    ++games_;
    pending_.clear();
    solve_advance_pending_ = false;
    score_from_ = 0;
    reached_lowest_ = false;
    // Most games are busy, F1 among their keys; the first and one in four of the others
    // leave F1 out and last long enough for the score to reach its lowest value.
    f1_allowed_ = games_ > 1 && chance(0.75);
    events_until_solve_ = f1_allowed_ ? uniform(500, 30000) : uniform(25000, 40000);
    check_invariants();
    expect(game_->form.score == start_score, "a new game does not start at 5000");
  }

  Event next_event() {
    if (pending_.empty() && --events_until_solve_ <= 0) plan_solve();
    if (!pending_.empty()) {
      Event event = pending_.front();
      pending_.pop_front();
      return event;
    }
    Event event;
    const int roll = uniform(0, 99);
    if (roll < 40) {
      event.kind = Event::Kind::advance;
      event.ms = chance(0.01) ? uniform(1000, 3000) : uniform(0, 50);
    } else if (roll < 42) {
      event.kind = Event::Kind::stall;
      event.ms = uniform(0, 50);
    } else {
      event.code = random_key();
      event.shift = uniform(0, 7);
    }
    return event;
  }

  int random_key() {
    static constexpr int game_keys[] = {
        key::down, key::left,  key::clockwise, key::right,     key::counterclockwise,
        key::up,   key::skin1, key::skin1 + 1, key::skin1 + 2, key::skin4,
        key::f5,   key::f1};
    for (;;) {
      const int code = chance(0.7)
                           ? game_keys[uniform(0, static_cast<int>(std::size(game_keys)) - 1)]
                           : uniform(0, 255);
      if (code == key::escape) continue;
      if (code == key::f1 && (!f1_allowed_ || !chance(0.05))) continue;
      return code;
    }
  }

  // The keys of the board's shortest solve, then time for the solved check and the end.
  void plan_solve() {
    const Board board = snapshot().board;
    for (const int code : reliability::solving_keys(solver_, board, game_->form.quadrant)) {
      pending_.push_back({Event::Kind::key, code, uniform(0, 7), 0});
    }
    pending_.push_back({Event::Kind::advance, 0, 0, 30});
    solve_advance_pending_ = true;
    events_until_solve_ = 1 << 30;  // the game ends with this solve
  }

  // While a box is open: keys of every kind, Escape too, and time passing change nothing.
  void hammer_box() {
    const Snapshot at_open = snapshot();
    const int presses = uniform(1, 6);
    for (int i = 0; i < presses; ++i) {
      ++totals_.box_keys;
      game_->backend.press(static_cast<platform::Integer>(uniform(0, 255)),
                           static_cast<platform::Integer>(uniform(0, 7)));
      game_->backend.advance(uniform(0, 50));
      if (snapshot() != at_open && box_fault_.empty()) {
        box_fault_ = "a key or a tick reached the game while a box was open: " + show(at_open) +
                     " became " + show(snapshot());
      }
    }
  }

  [[nodiscard]] Snapshot snapshot() const {
    const game::Form1& f = game_->form;
    return {{f.cell1, f.cell2, f.cell3, f.cell4, f.cell5, f.cell6, f.cell7, f.cell8, f.cell9},
            f.quadrant,
            f.score,
            f.colourstep,
            game_->backend.messages().size()};
  }

  void check_invariants() {
    game::Form1& f = game_->form;
    const Snapshot s = snapshot();
    expect(reliability::is_permutation_of_1_to_9(s.board),
           [&] { return "the cells are not a permutation of 1 … 9: " + show(s.board); });
    const platform::Label* labels[] = {&f.Label1, &f.Label2, &f.Label3, &f.Label4, &f.Label5,
                                       &f.Label6, &f.Label7, &f.Label8, &f.Label9};
    for (std::size_t i = 0; i < 9; ++i) {
      expect(labels[i]->Caption() == std::to_string(s.board[i]), [&] {
        return "Label" + std::to_string(i + 1) + " shows \"" + labels[i]->Caption() +
               "\" but cell" + std::to_string(i + 1) + " is " + std::to_string(s.board[i]);
      });
    }
    expect(s.quadrant >= 1 && s.quadrant <= 4,
           [&] { return "quadrant " + std::to_string(s.quadrant); });
    const auto place = reliability::frame_places.at(static_cast<std::size_t>(s.quadrant - 1));
    expect(f.Shape1.Left() == place.left && f.Shape1.Top() == place.top, [&] {
      return "the frame stands at " + std::to_string(f.Shape1.Left()) + "," +
             std::to_string(f.Shape1.Top()) + " for quadrant " + std::to_string(s.quadrant);
    });
    expect(f.drawn == 0, [&] { return "drawn is " + std::to_string(f.drawn); });
    expect(s.score % 2 == 0 && s.score >= lowest_score && s.score <= start_score,
           [&] { return "score " + std::to_string(s.score); });
    expect(s.colourstep >= 0 && s.colourstep <= 10,
           [&] { return "colourstep " + std::to_string(s.colourstep); });
    const platform::HeadlessPort& backend = game_->backend;
    if (backend.ended()) {
      expect(backend.exit_status() == 0, [&] {
        return "ended with status " + std::to_string(backend.exit_status()) + ", first message: " +
               (backend.messages().empty() ? "none" : backend.messages().front());
      });
    } else {
      expect(backend.messages().empty(),
             [&] { return "a message before the end: " + backend.messages().front(); });
    }
  }

  // A solve ends the game: a beep, the score, the end message, status 0.
  void check_end() {
    const platform::HeadlessPort& backend = game_->backend;
    const auto& messages = backend.messages();
    expect(messages.size() == 2,
           "the game ended with " + std::to_string(messages.size()) + " messages");
    const std::string points = "You got " + std::to_string(game_->form.score) + " points!";
    expect(messages[0] == points,
           "the first end message is \"" + messages[0] + "\", not \"" + points + "\"");
    expect(messages[1].starts_with("Thanks for playing Swivlet!"),
           "the second end message is \"" + messages[1] + "\"");
    expect(backend.beeps() >= 1, "the game ended without a beep");
    ++totals_.games_solved;
    if (reached_lowest_) ++totals_.games_at_lowest_score;
  }

  // What the event did, against what the player's keys and the clock are meant to do.
  void check_effect(const Event& event, const Snapshot& before, platform::Milliseconds t) {
    Snapshot expected = before;
    if (event.kind == Event::Kind::key) {
      const int code = event.code;
      if (code == key::clockwise || code == key::counterclockwise) {
        expected.board = reliability::turned(before.board, before.quadrant, code == key::clockwise);
      } else if (code == key::down || code == key::up || code == key::left || code == key::right) {
        expected.quadrant = reliability::moved(before.quadrant, code);
      } else if (code == key::f5) {
        expected.colourstep = before.colourstep >= 10 ? 1 : before.colourstep + 1;
      } else if (code == key::f1) {
        expected.board = snapshot().board;  // a new scramble: any board (checked above)
        expected.quadrant = 1;
        expected.score = start_score;
        reached_lowest_ = false;
      }
    } else if (event.kind == Event::Kind::advance) {
      if (solve_advance_pending_ && pending_.empty()) {
        solve_advance_pending_ = false;
        // Once the check is armed it sees the board within 10 ms, and the end comes 10 ms on.
        expect(t < solved_check_armed, "the board was solved and 30 ms later the game goes on");
        events_until_solve_ = uniform(1, 500);  // solved too early: solve again later
      }
    }
    const Snapshot after = snapshot();
    const platform::Milliseconds now = game_->backend.now();
    if (event.kind == Event::Kind::key) {
      // A key first sees every tick due before it: the score it leaves (unless it scrambled)
      // is exactly what the time since the last scramble makes it.
      if (event.code != key::f1) expected.score = model_score(now);
      expect(after == expected,
             [&] { return "expected " + show(expected) + ", got " + show(after); });
    } else {
      // Between keys a quiet window's score ticks may wait, never beyond their tolerance (a
      // stall runs no loop at all: the ticks due meanwhile come with the next step).
      Snapshot same_but_score = after;
      same_but_score.score = expected.score;
      expect(same_but_score == expected,
             [&] { return "expected " + show(expected) + ", got " + show(after); });
      const platform::Milliseconds tolerance = game_->form.Timer5.Tolerance();
      const platform::Milliseconds waited_until =
          std::max<platform::Milliseconds>(0, now - tolerance);
      if (event.kind == Event::Kind::stall) {
        expect(after.score == before.score, "a tick came during a stall");
      } else {
        expect(after.score <= model_score(waited_until) && after.score >= model_score(now), [&] {
          return "score " + std::to_string(after.score) + " at " + std::to_string(now) +
                 " ms: the ticks due by then make it " + std::to_string(model_score(now)) +
                 ", and by " + std::to_string(waited_until) + " ms " +
                 std::to_string(model_score(waited_until));
        });
      }
    }
    if (event.kind == Event::Kind::key && event.code == key::f1) score_from_ = now;
    if (after.score == lowest_score) reached_lowest_ = true;
  }

  // The score once every Timer5 tick due by `at` has come: it falls by 2 at each 10 ms of
  // its phase after the last scramble (a scramble's own instant belongs to the ticks before
  // it) and stops at its lowest value.
  [[nodiscard]] int model_score(platform::Milliseconds at) const {
    const auto ticks =
        std::max<platform::Milliseconds>(0, at / score_spacing - score_from_ / score_spacing);
    return static_cast<int>(
        std::max<platform::Milliseconds>(lowest_score, start_score - 2 * ticks));
  }

  std::mt19937_64 random_;
  const reliability::Solver& solver_;
  std::unique_ptr<Game> game_;
  std::deque<Event> pending_;
  std::string box_fault_;
  Totals totals_;
  long games_ = 0;
  long events_until_solve_ = 0;
  bool f1_allowed_ = true;
  bool solve_advance_pending_ = false;
  bool reached_lowest_ = false;
  platform::Milliseconds score_from_ = 0;  // the last scramble by F1, or the start
};

struct Options {
  std::uint64_t seed = 20260517;
  long events = 0;
  long trace_from = -1;  // print each event from this one on
};

std::optional<long> number(const char* text) {
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || value < 0) return std::nullopt;
  return static_cast<long>(value);
}

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const auto value = number(argv[i + 1]);
    if (!value) return std::nullopt;
    if (name == "--seed") {
      options.seed = static_cast<std::uint64_t>(*value);
    } else if (name == "--events") {
      options.events = *value;
    } else if (name == "--trace-from") {
      options.trace_from = *value;
    } else {
      return std::nullopt;
    }
  }
  if (argc % 2 == 0) return std::nullopt;
  if (options.events == 0) {
    const char* events = std::getenv("SWIVLET_STORM_EVENTS");
    const auto value = number(events != nullptr ? events : "100000");
    if (!value) return std::nullopt;
    options.events = *value;
  }
  return options;
}

// Plays `events` events of the stream. `progress` counts the events begun, for the parent
// to read after a crash.
int play(const Options& options, long events, std::atomic<long>* progress) {
  const reliability::Solver solver;
  Storm storm(options.seed, solver);
  for (long i = 0; i < events; ++i) {
    progress->store(i + 1);
    const long game = storm.game_number();
    const platform::Milliseconds time = storm.now();
    try {
      storm.step([&](const Event& event) {
        if (options.trace_from >= 0 && i >= options.trace_from) {
          std::printf("event %ld (game %ld, %lld ms): %s\n", i + 1, game,
                      static_cast<long long>(time), describe(event).c_str());
          std::fflush(stdout);
        }
      });
    } catch (const Failure& failure) {
      std::printf("storm: seed %llu, event %ld (game %ld, %lld ms): %s\n",
                  static_cast<unsigned long long>(options.seed), i + 1, game,
                  static_cast<long long>(time), failure.what());
      return 1;
    }
  }
  const Totals& t = storm.totals();
  std::printf(
      "storm: seed %llu: %ld events checked (%ld keys, %ld clock steps), %ld games ended by "
      "a solve (%ld of them at the lowest score), %ld keys hammered on open boxes\n",
      static_cast<unsigned long long>(options.seed), t.events, t.keys, t.clock_steps,
      t.games_solved, t.games_at_lowest_score, t.box_keys);
  return 0;
}

// Plays a prefix in a child process; true when it passes. A quiet child prints nothing.
bool passes(const Options& options, long events, std::atomic<long>* progress, bool quiet) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    std::perror("storm: fork");
    std::exit(2);
  }
  // A child that cannot be made quiet has not played: the search for the shortest failing
  // prefix must not take it for a failure.
  constexpr int not_quiet = 3;
  if (child == 0) {
    if (quiet && (std::freopen("/dev/null", "w", stdout) == nullptr ||
                  std::freopen("/dev/null", "w", stderr) == nullptr)) {
      std::_Exit(not_quiet);
    }
    const int status = play(options, events, progress);
    std::fflush(nullptr);
    std::exit(status);  // a normal exit, so that a leak checker runs at it
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  if (WIFEXITED(status) && WEXITSTATUS(status) == not_quiet) {
    std::fprintf(stderr, "storm: a child could not write to /dev/null\n");
    std::exit(2);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse(argc, argv);
  if (!options) {
    std::fputs("usage: swivlet_storm [--seed S] [--events N] [--trace-from K]\n", stderr);
    return 2;
  }
  void* shared = mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    std::perror("storm: mmap");
    return 2;
  }
  auto* progress = new (shared) std::atomic<long>(0);
  if (passes(*options, options->events, progress, false)) return 0;

  // The shortest failing prefix: the event the stream was on when it failed is the first
  // guess; bisect when that does not hold (a leak found only at exit, say).
  long shortest = 0;
  const long guess = std::max(1L, progress->load());
  if (!passes(*options, guess, progress, true) &&
      (guess == 1 || passes(*options, guess - 1, progress, true))) {
    shortest = guess;
  } else {
    long good = 0;
    long bad = options->events;
    while (bad - good > 1) {
      const long middle = good + (bad - good) / 2;
      (passes(*options, middle, progress, true) ? good : bad) = middle;
    }
    shortest = bad;
  }
  std::printf(
      "storm: seed %llu fails; the shortest failing prefix is %ld events. Its last "
      "events:\n",
      static_cast<unsigned long long>(options->seed), shortest);
  Options replay = *options;
  replay.trace_from = std::max(0L, shortest - 20);
  (void)passes(replay, shortest, progress, false);
  std::printf("replay: swivlet_storm --seed %llu --events %ld\n",
              static_cast<unsigned long long>(options->seed), shortest);
  return 1;
}
