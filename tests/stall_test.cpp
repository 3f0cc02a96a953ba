// A stall of the process or the machine: the score afterwards is what the time makes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "faces.h"
#include "game_fixture.h"

namespace {

using testing_support::set_board;

// A stall (the process stopped, the machine busy, a tab frozen) costs what the time it took
// makes it: the ticks that fell due meanwhile are all replayed. The game is left quiet first,
// as a player thinking leaves it: its loop then wakes once a second, and the score's ticks may
// wait up to that second, so a stall that begins late in the second finds them most overdue.
// Beyond five minutes the oldest ticks are merged away, by then the score is long at its floor.
TEST(Stall, TheScoreAfterAStallIsWhatTheElapsedTimeMakesItAtAnyLengthAndPhase) {
  const platform::Milliseconds lengths[] = {3000,  9300,   9900,   10000,  11000,
                                            60000, 299000, 301000, 3600000};
  const platform::Milliseconds phases[] = {0, 300, 700, 710, 850, 990};  // in the quiet second
  for (const platform::Milliseconds length : lengths) {
    for (const platform::Milliseconds phase : phases) {
      SCOPED_TRACE("a " + std::to_string(length) + " ms stall, " + std::to_string(phase) +
                   " ms into the quiet second");
      platform::HeadlessPort backend{testing_support::desktop_faces()};
      game::Form1 form;  // the timers' tolerances as designed
      int seconds = 0;
      form.Timer3.Tick = [&] {
        ++seconds;
        form.Timer3_Timer();
      };
      backend.load(form);
      set_board(form, {4, 1, 3, 5, 2, 6, 7, 8, 9});  // one clockwise turn of quadrant 1 away
      backend.advance(5000 + phase);
      // Quiet since 2 s: the loop last woke at 5 s, and the score's ticks since have waited.
      ASSERT_EQ(backend.runtime().due(form.Timer5), 5010);
      backend.stall(length);
      backend.advance(3);
      const platform::Milliseconds key = backend.now();
      backend.press(103);  // keypad 7 solves it
      backend.advance(30);
      // The check after the key beeps, the end timer ticks 10 ms after it: 2 points for every
      // 10 ms from the start to that tick, the tick included.
      const platform::Milliseconds end = (key / 10 + 2) * 10;
      const long long expected = std::max<long long>(5000 - 2 * (end / 10), -32768);
      ASSERT_EQ(backend.messages().size(), 2U);
      EXPECT_EQ(backend.messages()[0], "You got " + std::to_string(expected) + " points!");
      EXPECT_EQ(backend.beeps(), 1);
      EXPECT_EQ(backend.exit_status(), 0);
      // The punctual timer was replayed alike: every second it ticked, but beyond five
      // minutes, those of the stall's first part.
      if (length < 300000) {
        EXPECT_EQ(seconds, end / 1000);
      } else {
        EXPECT_NEAR(seconds, 5 + 300, 1);
      }
    }
  }
}

}  // namespace
