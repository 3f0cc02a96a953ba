// The timer scheduler and event delivery on the headless backend's virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "faces.h"
#include "platform/core/error.h"
#include "platform/headless/headless.h"

namespace {

using platform::Headless;
using platform::Milliseconds;
using platform::Timer;

// A form with three timers that log their ticks: name, due time and delivery time.
class Clocks : public platform::Form {
 public:
  struct Tick {
    std::string name;
    Milliseconds due;
    Milliseconds delivered;
    bool operator==(const Tick&) const = default;
  };

  explicit Clocks(Headless& backend, int tolerance = 0) : backend_(backend) {
    design({.ClientWidth = 2655, .ClientHeight = 1440});
    add(fast, {.Interval = 1, .Enabled = true, .Tolerance = tolerance});
    add(tens, {.Interval = 10, .Enabled = true, .Tolerance = tolerance});
    add(second, {.Interval = 1000, .Enabled = false, .Tolerance = tolerance});
    add(shown, {.place = {0, 0, 600, 300}, .Caption = "0"});
    fast.Tick = [this] { note("fast"); };
    tens.Tick = [this] { note("tens"); };
    second.Tick = [this] { note("second"); };
  }
  void note(const std::string& name) {
    log.push_back(name);
    ticks.push_back({name, *backend_.runtime().tick_due(), backend_.now()});
  }
  int count(const std::string& name) const {
    return static_cast<int>(std::count(log.begin(), log.end(), name));
  }
  std::vector<Milliseconds> dues(const std::string& name) const {
    std::vector<Milliseconds> result;
    for (const Tick& tick : ticks) {
      if (tick.name == name) result.push_back(tick.due);
    }
    return result;
  }
  Timer fast, tens, second;
  platform::Label shown;  // inside the client area: a new caption is a visible change
  std::vector<std::string> log;
  std::vector<Tick> ticks;

 private:
  Headless& backend_;
};

// Every `spacing` from `first` to `last`.
std::vector<Milliseconds> slots(Milliseconds first, Milliseconds last, Milliseconds spacing = 10) {
  std::vector<Milliseconds> result;
  for (Milliseconds at = first; at <= last; at += spacing) result.push_back(at);
  return result;
}

TEST(Scheduler, OneMillisecondTimersTickAtTheFinestSpacingOfTenMilliseconds) {
  Headless backend{testing_support::desktop_faces()};
  Clocks form(backend);
  backend.load(form);
  backend.advance(1000);
  EXPECT_EQ(form.count("fast"), 100);
  EXPECT_EQ(form.count("tens"), 100);
}

TEST(Scheduler, TimersDueTogetherTickInTheOrderTheFormAddedThem) {
  Headless backend{testing_support::desktop_faces()};
  Clocks form(backend);
  backend.load(form);
  backend.advance(20);
  EXPECT_EQ(form.log, (std::vector<std::string>{"fast", "tens", "fast", "tens"}));
}

// A loop that wakes late replays every overdue tick, one by one in due order, each as the
// tick of its own due time, after a stall of up to 5 minutes (a stopped process, a frozen
// tab); of a longer one only the ticks of its last 5 minutes are replayed, each measured from
// its own due time. Either way the phase is kept: the next tick comes at the next 10 ms of the
// old schedule.
TEST(Scheduler, OverdueTicksAreReplayedInDueOrderAndOnlyThoseMoreThanFiveMinutesLateMerged) {
  struct Case {
    Milliseconds stall;
    std::vector<Milliseconds> replayed;  // the due times of each timer's ticks
  };
  const Case cases[] = {
      {3005, slots(10, 3000)},            // a 3 s stall: 300 ticks of each 10 ms timer
      {10011, slots(10, 10010)},          // 10 s and more: replayed all the same
      {60005, slots(10, 60000)},          // a minute
      {300010, slots(10, 300010)},        // the first tick exactly 5 minutes late: replayed
      {300011, slots(20, 300010)},        // 5 minutes and 1 ms late: that tick merged away
      {3600005, slots(3300010, 3600000)}  // an hour: its last 5 minutes replayed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("stall " + std::to_string(c.stall));
    Headless backend{testing_support::desktop_faces()};
    Clocks form(backend);
    backend.load(form);
    backend.stall(c.stall);
    backend.advance(0);
    EXPECT_EQ(form.dues("fast"), c.replayed);
    EXPECT_EQ(form.dues("tens"), c.replayed);
    // Due order, ties in the form's order: fast, tens, fast, tens ...
    for (std::size_t i = 0; i < form.log.size(); ++i) {
      EXPECT_EQ(form.log[i], i % 2 == 0 ? "fast" : "tens") << i;
    }
    const Milliseconds next = c.replayed.back() + 10;
    backend.advance(next - backend.now() - 1);
    EXPECT_EQ(form.count("tens"), static_cast<int>(c.replayed.size()));
    backend.advance(1);
    EXPECT_EQ(form.dues("tens").back(), next);
  }
}

TEST(Scheduler, EnablingAnEnabledTimerLeavesItsScheduleUnchanged) {
  Headless backend{testing_support::desktop_faces()};
  Clocks form(backend);
  backend.load(form);
  backend.advance(5);
  form.tens.Enabled(true);
  backend.advance(5);
  EXPECT_EQ(form.count("tens"), 1);
  form.second.Enabled(true);  // off to on: the first tick comes a whole interval later
  backend.advance(999);
  EXPECT_EQ(form.count("second"), 0);
  backend.advance(1);
  EXPECT_EQ(form.count("second"), 1);
}

TEST(Scheduler, NoTickOrKeyIsDeliveredWhileAMessageBoxIsOpen) {
  Headless backend{testing_support::desktop_faces()};
  Clocks form(backend);
  int keys = 0;
  bool boxed = false;
  form.KeyDown = [&](platform::Integer&, platform::Integer) { ++keys; };
  form.tens.Tick = [&] {
    form.note("tens");
    if (!boxed) {
      boxed = true;
      form.message_box("hold");
    }
  };
  int ticks_while_open = -1;
  backend.on_message = [&](const std::string&) {
    backend.advance(5000);  // the player takes five seconds to close the box
    backend.press('A');     // and types meanwhile
    ticks_while_open = static_cast<int>(form.log.size());
  };
  backend.load(form);
  backend.advance(10);
  EXPECT_EQ(ticks_while_open, 2);  // fast and tens at 10 ms, none while the box was open
  EXPECT_EQ(keys, 0);
  backend.advance(0);
  // Closed after five seconds: the ticks that fell due meanwhile follow, each once, in order.
  EXPECT_EQ(form.dues("tens"), slots(10, 5010));
  EXPECT_EQ(form.dues("fast"), slots(10, 5010));
  backend.press('A');
  EXPECT_EQ(keys, 1);
}

TEST(Scheduler, ATimerEnabledByALateTickCountsFromThatTicksDueTime) {
  Headless backend{testing_support::desktop_faces()};
  Clocks form(backend);
  form.tens.Tick = [&] {
    form.note("tens");
    form.second.Enabled(true);
  };
  backend.load(form);
  backend.stall(13);  // the tick due at 10 comes 3 ms late
  backend.advance(0);
  backend.advance(996);  // 1009
  EXPECT_EQ(form.count("second"), 0);
  backend.advance(1);  // 1010: a second after the tick's due time, not after its delivery
  EXPECT_EQ(form.count("second"), 1);
}

// While the form is quiet (no input, no visible change for a second) a tolerant timer's
// ticks may wait, never longer than the tolerance; an event first sees every tick due before
// it, and makes every timer punctual for the next second.
TEST(QuietWindow, TicksWaitAtMostTheirToleranceAndAKeyFirstSeesEveryTickDueBeforeIt) {
  Headless backend{testing_support::desktop_faces()};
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

// The page stamps a key with the time the browser gave it, which may lie before ticks the
// loop has already delivered: the key then counts as arriving after them, so that a handler
// never sees time run back and a timer it starts ticks no earlier than what came before.
TEST(Scheduler, AKeyStampedBeforeTicksAlreadyDeliveredArrivesAfterThem) {
  Headless backend{testing_support::desktop_faces()};
  platform::Form form;
  Timer early, started;
  form.design({.ClientWidth = 2655, .ClientHeight = 1440});
  form.add(early, {.Interval = 10, .Enabled = true});
  form.add(started, {.Interval = 10, .Enabled = false});
  std::vector<std::string> log;
  early.Tick = [&] { log.push_back("early " + std::to_string(*backend.runtime().tick_due())); };
  started.Tick = [&] { log.push_back("started " + std::to_string(*backend.runtime().tick_due())); };
  form.KeyDown = [&](platform::Integer&, platform::Integer) {
    log.push_back("key");
    started.Enabled(true);
  };
  backend.load(form);
  backend.advance(100);
  backend.runtime().key_down('A', 0, 50);
  backend.advance(10);
  const std::vector<std::string> tail(log.end() - 5, log.end());
  EXPECT_EQ(tail,
            (std::vector<std::string>{"early 90", "early 100", "key", "early 110", "started 110"}));
}

TEST(QuietWindow, ATickWithAVisibleEffectMakesEveryTimerPunctualAtOnce) {
  Headless backend{testing_support::desktop_faces()};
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

TEST(Runtime, ARuntimeErrorInAHandlerIsReportedAndEndsTheProgramWithAnErrorStatus) {
  Headless backend{testing_support::desktop_faces()};
  Clocks form(backend);
  form.tens.Tick = [] { throw platform::RuntimeError(platform::ErrorCode::overflow, "Overflow"); };
  backend.load(form);
  backend.advance(100);
  EXPECT_TRUE(backend.ended());
  EXPECT_NE(backend.exit_status(), 0);
  EXPECT_EQ(backend.messages(), (std::vector<std::string>{"Run-time error '6': Overflow"}));
  EXPECT_EQ(form.count("fast"), 1);  // nothing ticks after the end
}

TEST(Runtime, EndStopsTheHandlerAndEverythingAfterIt) {
  Headless backend{testing_support::desktop_faces()};
  Clocks form(backend);
  bool after_end = false;
  form.KeyDown = [&](platform::Integer&, platform::Integer) {
    form.end();
    after_end = true;
  };
  backend.load(form);
  backend.press(27);
  EXPECT_TRUE(backend.ended());
  EXPECT_EQ(backend.exit_status(), 0);
  EXPECT_FALSE(after_end);
  backend.advance(100);
  EXPECT_TRUE(form.log.empty());
}

}  // namespace
