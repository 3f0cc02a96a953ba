// The quiet window: while the form is quiet a tolerant timer's ticks may wait, never longer
// than their tolerance, and a key or a visible change makes every timer punctual again. And
// the design's tolerances change nothing a player can tell: seeded games with quiet spells,
// played once with every timer punctual and once as designed, make the same handler calls at
// the same due times and the same frames, beeps, boxes and exit status, each within 10 ms of
// the other run.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "clocks.h"
#include "faces.h"
#include "game/form1.h"
#include "game_fixture.h"
#include "platform/headless/headless_port.h"
#include "reliability/board_model.h"

namespace {

using platform::HeadlessPort;
using platform::Milliseconds;
using testing_support::Clocks;
using testing_support::slots;

struct Entry {
  std::string what;
  Milliseconds at;  // a handler call: its due time or arrival; an output: when it was made
  bool operator==(const Entry&) const = default;
};

std::string show(const Entry& entry) {
  return entry.what + " @" + std::to_string(entry.at);
}

// All the window shows: the picture, the frame and each digit's text and colours.
std::string look(const game::Form1& form) {
  std::string text = "picture";
  for (const platform::Image* holder : {&form.rot1, &form.rot2, &form.Image2, &form.Image3}) {
    text += form.Picture() == holder->Picture() ? "+" : "-";
  }
  text += " frame " + std::to_string(form.Shape1.Left()) + "," + std::to_string(form.Shape1.Top());
  for (const platform::Label* label :
       {&form.Label1, &form.Label2, &form.Label3, &form.Label4, &form.Label5, &form.Label6,
        &form.Label7, &form.Label8, &form.Label9}) {
    text += " " + label->Caption() + ":" + std::to_string(label->ForeColor()) + "/" +
            std::to_string(label->BackColor());
  }
  return text;
}

struct Played {
  std::vector<Entry> calls;
  std::vector<Entry> outputs;
  std::set<Milliseconds> deliveries;  // the times the loop delivered ticks
  bool ended = false;
  int status = -1;
};

// Plays one seeded game: game keys among short clock steps and quiet spells of one to six
// seconds, now and then a stall; then, after a quiet spell, the shortest solve typed key by
// key, or Escape; or else the solve typed at once at the start. The solve is found from the
// board the game shows at that moment.
Played play(std::uint64_t seed, bool punctual, const reliability::Solver& solver) {
  struct Game {
    game::Form1 form;
    platform::HeadlessPort backend{testing_support::desktop_faces()};
  } game;
  game::Form1& form = game.form;
  platform::HeadlessPort& backend = game.backend;
  if (punctual) testing_support::punctual(form);
  Played run;
  const std::array<platform::Timer*, 5> timers{&form.Timer1, &form.Timer2, &form.Timer3,
                                               &form.Timer4, &form.Timer5};
  for (std::size_t i = 0; i < timers.size(); ++i) {
    timers[i]->Tick = [&, i, tick = timers[i]->Tick] {
      run.calls.push_back({"Timer" + std::to_string(i + 1), *backend.runtime().tick_due()});
      run.deliveries.insert(backend.now());
      tick();
    };
  }
  form.KeyDown = [&, key_down = form.KeyDown](platform::Integer& code, platform::Integer shift) {
    run.calls.push_back({"key " + std::to_string(code), backend.now()});
    key_down(code, shift);
  };
  std::mt19937_64 random(seed);
  const auto uniform = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  backend.on_output = [&](const std::string& kind, const std::string& text) {
    run.outputs.push_back({kind + " " + (kind == "frame" ? look(form) : text), backend.now()});
  };
  backend.on_message = [&](const std::string&) { backend.advance(uniform(0, 3000)); };
  backend.load(form);

  static constexpr int keys[] = {reliability::key::down,
                                 reliability::key::left,
                                 reliability::key::clockwise,
                                 reliability::key::right,
                                 reliability::key::up,
                                 reliability::key::counterclockwise,
                                 reliability::key::skin1,
                                 reliability::key::skin4,
                                 reliability::key::f5,
                                 reliability::key::f1,
                                 0,
                                 200};
  // One game in four is solved at once, all its keys at the start: the check, armed a
  // second later, must still see the solved board on time.
  const bool at_once = seed % 4 == 1;
  const int events = at_once ? 0 : uniform(200, 600);
  for (int event = 0; event < events && !backend.ended(); ++event) {
    const int roll = uniform(0, 99);
    if (roll < 40) {
      backend.advance(uniform(0, 50));
    } else if (roll < 50) {
      backend.advance(uniform(1000, 6000));
    } else if (roll < 52) {
      backend.stall(uniform(0, 3000));
    } else {
      const int code = keys[uniform(0, static_cast<int>(std::size(keys)) - 1)];
      backend.press(static_cast<platform::Integer>(code),
                    static_cast<platform::Integer>(uniform(0, 7)));
    }
  }
  if (!at_once) backend.advance(uniform(1000, 6000));
  if (seed % 4 == 3) {
    backend.press(reliability::key::escape);
  } else {
    const reliability::Board board{form.cell1, form.cell2, form.cell3, form.cell4, form.cell5,
                                   form.cell6, form.cell7, form.cell8, form.cell9};
    for (const int code : reliability::solving_keys(solver, board, form.quadrant)) {
      backend.advance(at_once ? 0 : uniform(0, 400));
      backend.press(static_cast<platform::Integer>(code));
    }
  }
  backend.advance(6000);
  run.ended = backend.ended();
  run.status = backend.exit_status();
  return run;
}

TEST(QuietWindow, TheDesignsTolerancesChangeNoTickNoDueTimeAndNoOutputOfSeededGames) {
  const reliability::Solver solver;
  for (const std::uint64_t seed : {1U, 2U, 3U, 7U, 11U, 42U, 1000U, 20261222U}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Played punctual = play(seed, true, solver);
    const Played designed = play(seed, false, solver);
    ASSERT_TRUE(punctual.ended);
    EXPECT_EQ(designed.ended, punctual.ended);
    EXPECT_EQ(designed.status, punctual.status);
    ASSERT_EQ(designed.calls.size(), punctual.calls.size());
    for (std::size_t i = 0; i < punctual.calls.size(); ++i) {
      ASSERT_EQ(designed.calls[i], punctual.calls[i])
          << "call " << i << ": " << show(designed.calls[i]) << " against "
          << show(punctual.calls[i]);
    }
    ASSERT_EQ(designed.outputs.size(), punctual.outputs.size());
    for (std::size_t i = 0; i < punctual.outputs.size(); ++i) {
      EXPECT_EQ(designed.outputs[i].what, punctual.outputs[i].what) << "output " << i;
      EXPECT_LE(std::abs(designed.outputs[i].at - punctual.outputs[i].at), 10)
          << "output " << i << ": " << show(designed.outputs[i]) << " against "
          << show(punctual.outputs[i]);
    }
    // The tolerances were used: the designed game's loop woke far less often (a game solved
    // at once is never quiet).
    if (seed % 4 != 1) {
      EXPECT_LT(designed.deliveries.size() * 3, punctual.deliveries.size());
    }
  }
}

// While the form is quiet (no input, no visible change for a second) a tolerant timer's
// ticks may wait, never longer than the tolerance; an event first sees every tick due before
// it, and makes every timer punctual for the next second.
TEST(QuietWindow, TicksWaitAtMostTheirToleranceAndAKeyFirstSeesEveryTickDueBeforeIt) {
  HeadlessPort backend{testing_support::desktop_faces()};
  Clocks form(backend, 500);
  std::vector<Milliseconds> at_key;
  form.KeyDown = [&](platform::Integer&, platform::Integer) { at_key = form.dues("tens"); };
  backend.load(form);
  backend.advance(4003);
  Milliseconds most_late = 0;
  for (const Clocks::Tick& tick : form.ticks) {
    const Milliseconds late = tick.delivered - tick.due;
    if (tick.due < 1000) {
      EXPECT_EQ(late, 0) << tick.name << " due " << tick.due;
    }
    EXPECT_LE(late, 500) << tick.name << " due " << tick.due;
    most_late = std::max(most_late, late);
  }
  EXPECT_GE(most_late, 400);  // the quiet ticks did wait
  EXPECT_LT(form.dues("tens").size(), slots(10, 4000).size());
  backend.press('A');
  EXPECT_EQ(at_key, slots(10, 4000));
  EXPECT_EQ(form.dues("fast"), slots(10, 4000));
  const std::size_t before = form.ticks.size();
  backend.advance(990);  // a second after the key: punctual again
  for (std::size_t i = before; i < form.ticks.size(); ++i) {
    EXPECT_EQ(form.ticks[i].delivered, form.ticks[i].due) << form.ticks[i].name;
  }
  EXPECT_EQ(form.dues("tens"), slots(10, 4990));
}

TEST(QuietWindow, ATickWithAVisibleEffectMakesEveryTimerPunctualAtOnce) {
  HeadlessPort backend{testing_support::desktop_faces()};
  Clocks form(backend, 1000);
  form.second.Tolerance(0);
  form.second.Tick = [&] {
    form.note("second");
    if (backend.now() == 3000) form.shown.Caption("3");
  };
  backend.load(form);
  const int first_frame = backend.repaints();
  form.second.Enabled(true);
  backend.advance(5500);
  bool waited = false;
  for (const Clocks::Tick& tick : form.ticks) {
    if (tick.due < 3000 && tick.delivered > tick.due) waited = true;
    if (tick.due >= 3000 && tick.due < 4000) {
      EXPECT_EQ(tick.delivered, tick.due) << tick.name << " due " << tick.due;
    }
  }
  EXPECT_TRUE(waited);
  EXPECT_EQ(backend.repaints(), first_frame + 1);
}

}  // namespace
