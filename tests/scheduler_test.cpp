// The timer scheduler and event delivery on the headless backend's virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "clocks.h"
#include "faces.h"
#include "platform/core/error.h"
#include "platform/headless/headless_port.h"

namespace {

using platform::HeadlessPort;
using platform::Milliseconds;
using platform::Timer;
using testing_support::Clocks;
using testing_support::slots;

TEST(Scheduler, OneMillisecondTimersTickAtTheFinestSpacingOfTenMilliseconds) {
  HeadlessPort backend{testing_support::desktop_faces()};
  Clocks form(backend);
  backend.load(form);
  backend.advance(1000);
  EXPECT_EQ(form.count("fast"), 100);
  EXPECT_EQ(form.count("tens"), 100);
}

TEST(Scheduler, TimersDueTogetherTickInTheOrderTheFormAddedThem) {
  HeadlessPort backend{testing_support::desktop_faces()};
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
    HeadlessPort backend{testing_support::desktop_faces()};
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
  HeadlessPort backend{testing_support::desktop_faces()};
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
  HeadlessPort backend{testing_support::desktop_faces()};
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
  HeadlessPort backend{testing_support::desktop_faces()};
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

// The page stamps a key with the time the browser gave it, which may lie before ticks the
// loop has already delivered: the key then counts as arriving after them, so that a handler
// never sees time run back and a timer it starts ticks no earlier than what came before.
TEST(Scheduler, AKeyStampedBeforeTicksAlreadyDeliveredArrivesAfterThem) {
  HeadlessPort backend{testing_support::desktop_faces()};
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

}  // namespace
