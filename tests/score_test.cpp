// The score, the solved check and the two ends of the game, on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/identity.h"
#include "game_fixture.h"
#include "platform/core/error.h"

namespace {

using testing_support::GameTest;
using testing_support::set_board;
using testing_support::solved;

// The address is the build's (SWIVLET_CONTACT, swivlet@example.org unless set).
const std::string credits =
    std::string("(c) 2026 The Swivlet developers, ") + game::identity::contact;
const std::string farewell = "Thanks for playing Swivlet v.0.7! " + credits;
const std::string end_message =
    "Thanks for playing Swivlet! v.0.7 " + credits + " This game is under construction!";

using Score = GameTest;

TEST_F(Score, FallsByTwoOnEveryTickOfTimer5) {
  backend.advance(1000);
  EXPECT_EQ(form.score, 5000 - 2 * 100);
  backend.advance(24000);
  EXPECT_EQ(form.score, 0);
  backend.advance(10);
  EXPECT_EQ(form.score, -2);
}

// Departure 1: where the score's overflow would end the game with an error, it stays put.
TEST_F(Score, StopsAtItsLowestValueAndTheGameGoesOn) {
  backend.advance(18884 * 10);
  EXPECT_EQ(form.score, -32768);
  backend.advance(1000 * 1000);
  EXPECT_EQ(form.score, -32768);
  EXPECT_FALSE(backend.ended());
  set_board(form, solved);
  backend.advance(20);
  EXPECT_EQ(backend.messages(), (std::vector<std::string>{"You got -32768 points!", end_message}));
  EXPECT_EQ(backend.exit_status(), 0);
}

TEST_F(Score, TheScoreMessageShowsThePlainDecimalTextOfTheScore) {
  const std::pair<platform::Integer, const char*> cases[] = {
      {0, "You got 0 points!"}, {-120, "You got -120 points!"}, {-32768, "You got -32768 points!"}};
  for (const auto& [score, text] : cases) {
    platform::Headless other_backend{testing_support::desktop_faces()};
    game::Form1 other;
    other_backend.load(other);
    other.score = score;
    EXPECT_THROW(other.Timer4_Timer(), platform::ProgramEnd);
    ASSERT_EQ(other_backend.messages().size(), 2U);
    EXPECT_EQ(other_backend.messages()[0], text);
    EXPECT_EQ(other_backend.messages()[1], end_message);
  }
}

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
      platform::Headless backend{testing_support::desktop_faces()};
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

using Solve = GameTest;

// Ticks: Timer5 every 10 ms from 10; Timer3 at 1000 arms Timer2, first check at 1010;
// Timer4 at 1020, after that tick's Timer5 (timers due together tick in listing order).
TEST_F(Solve, ABoardSolvedEarlyIsNoticedOnlyOnceTheCheckIsArmed) {
  set_board(form, solved);
  backend.advance(1009);
  EXPECT_EQ(backend.beeps(), 0);
  EXPECT_TRUE(backend.messages().empty());
  backend.advance(1);
  EXPECT_EQ(backend.beeps(), 1);
  for (const platform::Label* label : testing_support::cell_labels(form)) {
    EXPECT_EQ(label->ForeColor(), platform::system_colour::button_face);
    EXPECT_EQ(label->BackColor(), platform::system_colour::button_text);
  }
  EXPECT_TRUE(form.Timer4.Enabled());
  EXPECT_FALSE(backend.ended());
  backend.advance(10);
  EXPECT_EQ(backend.messages(), (std::vector<std::string>{"You got 4796 points!", end_message}));
  EXPECT_TRUE(backend.ended());
  EXPECT_EQ(backend.exit_status(), 0);
  EXPECT_EQ(backend.beeps(), 1);
}

TEST_F(Solve, ASolvedCheckDeliveredLateStillBeepsOnceBeforeTheEnd) {
  set_board(form, solved);
  backend.advance(1009);
  backend.stall(3);  // the loop comes 3 ms late to the first check
  backend.advance(30);
  EXPECT_EQ(backend.beeps(), 1);
  EXPECT_EQ(backend.messages().size(), 2U);
}

TEST_F(Solve, ASolveByTheKeysEndsTheGame) {
  backend.advance(2000);
  set_board(form, {4, 1, 3, 5, 2, 6, 7, 8, 9});  // one clockwise turn of quadrant 1 away
  backend.press(103);                            // keypad 7 undoes it
  EXPECT_EQ(testing_support::cells(form), solved);
  backend.advance(20);
  EXPECT_TRUE(backend.ended());
  EXPECT_EQ(backend.messages().size(), 2U);
}

TEST_F(Solve, TurningTheBoardAwayAfterTheSolvedTickDoesNotCancelTheEnd) {
  set_board(form, solved);
  backend.advance(1015);
  backend.press(101);  // the board no longer reads 1 … 9
  backend.advance(5);
  EXPECT_EQ(backend.messages(), (std::vector<std::string>{"You got 4796 points!", end_message}));
  EXPECT_EQ(backend.beeps(), 1);
  EXPECT_EQ(form.Label1.ForeColor(), platform::system_colour::button_face);
}

TEST_F(Solve, FOneBetweenTheSolvedTickAndTheEndShowsTheScoreSinceThatScramble) {
  set_board(form, solved);
  backend.advance(1015);
  backend.press(112);
  backend.advance(5);
  ASSERT_FALSE(backend.messages().empty());
  EXPECT_EQ(backend.messages().front(), "You got 4998 points!");  // one tick since F1
  EXPECT_EQ(backend.beeps(), 1);
}

TEST_F(Solve, EscapeWhileTheEndIsPendingShowsOnlyTheFarewell) {
  set_board(form, solved);
  backend.advance(1015);
  backend.press(27);
  backend.advance(100);
  EXPECT_EQ(backend.messages(), (std::vector<std::string>{farewell}));
  EXPECT_TRUE(backend.ended());
  EXPECT_EQ(backend.exit_status(), 0);
}

TEST_F(Solve, TheCheckComparesTheTextsAsNumbers) {
  set_board(form, solved);
  form.Label1.Caption("1.0");
  form.Label9.Caption(" 9");
  backend.advance(1010);
  EXPECT_EQ(backend.beeps(), 1);
}

TEST_F(Solve, TheCheckReadsAllNineTextsOnEveryTick) {
  // Position 1 already fails, yet the check still converts the ninth text, which is no
  // number: the conversion's error ends the program.
  form.Label9.Caption("x");
  backend.advance(1010);
  EXPECT_TRUE(backend.ended());
  EXPECT_NE(backend.exit_status(), 0);
}

using Quit = GameTest;

TEST_F(Quit, EscapeShowsTheFarewellAndEndsWithStatusZeroAtAnyMoment) {
  for (platform::Milliseconds at : {0, 500, 1500, 30000, 200000}) {
    platform::Headless other_backend{testing_support::desktop_faces()};
    game::Form1 other;
    other_backend.load(other);
    other_backend.advance(at);
    other_backend.press(27);
    EXPECT_EQ(other_backend.messages(), (std::vector<std::string>{farewell})) << at;
    EXPECT_TRUE(other_backend.ended());
    EXPECT_EQ(other_backend.exit_status(), 0);
  }
}

TEST_F(Quit, KeysPressedWhileTheFarewellIsOpenAreDropped) {
  const testing_support::Board before = testing_support::cells(form);
  backend.on_message = [&](const std::string&) {
    backend.press(101);
    backend.press(112);
    backend.advance(3000);
  };
  backend.press(27);
  EXPECT_EQ(testing_support::cells(form), before);
  EXPECT_EQ(form.score, 5000);
}

}  // namespace
