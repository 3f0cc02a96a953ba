// The solved check and the end of the game that a solve brings, on the virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_fixture.h"

namespace {

using testing_support::end_message;
using testing_support::farewell;
using testing_support::GameTest;
using testing_support::set_board;
using testing_support::solved;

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

}  // namespace
