// The timer scheduler and event delivery on the headless backend's virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/headless/headless.h"

namespace {

using platform::Headless;
using platform::Timer;

// A form with three timers that log their ticks.
class Clocks : public platform::Form {
 public:
  Clocks() {
    design({.ClientWidth = 2655, .ClientHeight = 1440});
    add(fast, {.Interval = 1, .Enabled = true});
    add(tens, {.Interval = 10, .Enabled = true});
    add(second, {.Interval = 1000, .Enabled = false});
    fast.Tick = [this] { log.push_back("fast"); };
    tens.Tick = [this] { log.push_back("tens"); };
    second.Tick = [this] { log.push_back("second"); };
  }
  int count(const std::string& name) const {
    return static_cast<int>(std::count(log.begin(), log.end(), name));
  }
  Timer fast, tens, second;
  std::vector<std::string> log;
};

TEST(Scheduler, OneMillisecondTimersTickAtTheFinestSpacingOfTenMilliseconds) {
  Headless backend;
  Clocks form;
  backend.load(form);
  backend.advance(1000);
  EXPECT_EQ(form.count("fast"), 100);
  EXPECT_EQ(form.count("tens"), 100);
}

TEST(Scheduler, TimersDueTogetherTickInTheOrderTheFormAddedThem) {
  Headless backend;
  Clocks form;
  backend.load(form);
  backend.advance(20);
  EXPECT_EQ(form.log, (std::vector<std::string>{"fast", "tens", "fast", "tens"}));
}

TEST(Scheduler, OverdueTicksAreMergedAndThePhaseKept) {
  Headless backend;
  Clocks form;
  backend.load(form);
  backend.stall(995);  // the loop was busy for almost a second
  backend.advance(0);
  EXPECT_EQ(form.count("tens"), 1);
  backend.advance(4);  // 999: the next tick is still due at 1000, not 1005
  EXPECT_EQ(form.count("tens"), 1);
  backend.advance(1);
  EXPECT_EQ(form.count("tens"), 2);
}

TEST(Scheduler, EnablingAnEnabledTimerLeavesItsScheduleUnchanged) {
  Headless backend;
  Clocks form;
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
  Headless backend;
  Clocks form;
  int keys = 0;
  bool boxed = false;
  form.KeyDown = [&](platform::Integer&, platform::Integer) { ++keys; };
  form.tens.Tick = [&] {
    form.log.push_back("tens");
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
  // Closed after five seconds: the overdue ticks came once each, not five hundred times.
  EXPECT_EQ(form.count("tens"), 2);
  EXPECT_EQ(form.count("fast"), 2);
  backend.press('A');
  EXPECT_EQ(keys, 1);
}

TEST(Scheduler, ATimerEnabledByALateTickCountsFromThatTicksDueTime) {
  Headless backend;
  Clocks form;
  form.tens.Tick = [&] {
    form.log.push_back("tens");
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

TEST(Runtime, ARuntimeErrorInAHandlerIsReportedAndEndsTheProgramWithAnErrorStatus) {
  Headless backend;
  Clocks form;
  form.tens.Tick = [] { throw platform::RuntimeError(platform::ErrorCode::overflow, "Overflow"); };
  backend.load(form);
  backend.advance(100);
  EXPECT_TRUE(backend.ended());
  EXPECT_NE(backend.exit_status(), 0);
  EXPECT_EQ(backend.messages(), (std::vector<std::string>{"Run-time error '6': Overflow"}));
  EXPECT_EQ(form.count("fast"), 1);  // nothing ticks after the end
}

TEST(Runtime, EndStopsTheHandlerAndEverythingAfterIt) {
  Headless backend;
  Clocks form;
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
