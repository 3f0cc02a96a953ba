// The board: quadrant turns, the re-read of the texts, one draw and the scramble.
#include <gtest/gtest.h>

#include <set>

#include "game_fixture.h"

namespace {

using testing_support::Board;
using testing_support::GameTest;
using testing_support::solved;

using BoardTest = GameTest;

// Checks the form's board through both of its copies, the label captions and the cells read from
// them. The tests put a known board in place, turn quadrants by direct calls or by key presses,
// and compare the result with a worked board. A direct turn is followed by resync before the cells
// are compared, while a turn key does its own re-read. The later tests cover the scramble and the
// single random draw by the properties they must keep, since their results vary.
enum class Turn { cw, ccw };

// The board is listed row by row, so quadrant 1 is places 1, 2, 4 and 5: clockwise, 1 2 over 4 5
// becomes 4 1 over 5 2.
struct WorkedExample {
  Turn turn;
  platform::Integer quadrant;
  Board after;
};

TEST_F(BoardTest, SingleTurnsOfTheSolvedBoardMoveTheValuesAsTheTablesSay) {
  const WorkedExample cases[] = {
      {Turn::cw, 1, {4, 1, 3, 5, 2, 6, 7, 8, 9}}, {Turn::ccw, 1, {2, 5, 3, 1, 4, 6, 7, 8, 9}},
      {Turn::cw, 2, {1, 5, 2, 4, 6, 3, 7, 8, 9}}, {Turn::ccw, 2, {1, 3, 6, 4, 2, 5, 7, 8, 9}},
      {Turn::cw, 3, {1, 2, 3, 7, 4, 6, 8, 5, 9}}, {Turn::ccw, 3, {1, 2, 3, 5, 8, 6, 4, 7, 9}},
      {Turn::cw, 4, {1, 2, 3, 4, 8, 5, 7, 9, 6}}, {Turn::ccw, 4, {1, 2, 3, 4, 6, 9, 7, 5, 8}},
  };
  for (const auto& example : cases) {
    // Each case starts from the solved board again, so a wrong turn cannot carry over into the
    // next one.
    testing_support::set_board(form, solved);
    if (example.turn == Turn::cw) {
      form.rotatecw(example.quadrant);
    } else {
      form.rotateccw(example.quadrant);
    }
    form.resync();
    EXPECT_EQ(testing_support::texts(form), example.after) << "quadrant " << example.quadrant;
    EXPECT_EQ(testing_support::cells(form), example.after) << "quadrant " << example.quadrant;
  }
}

TEST_F(BoardTest, TheTurnKeysActOnTheSelectedQuadrant) {
  testing_support::set_board(form, solved);
  form.quadrant = 1;
  backend.press(101);  // keypad 5
  EXPECT_EQ(testing_support::cells(form), (Board{4, 1, 3, 5, 2, 6, 7, 8, 9}));
  // The board is put back because the second expectation is also worked out from the solved one.
  testing_support::set_board(form, solved);
  form.quadrant = 4;
  backend.press(103);  // keypad 7
  EXPECT_EQ(testing_support::cells(form), (Board{1, 2, 3, 4, 6, 9, 7, 5, 8}));
}

TEST_F(BoardTest, FourTurnsOrATurnAndItsReverseRestoreTheBoard) {
  // An unsolved start shows that turns move whatever values are there: quadrant 1 goes from 3 7
  // over 9 5 to 9 3 over 5 7, and is back after the fourth turn.
  const Board start{3, 7, 1, 9, 5, 2, 8, 4, 6};
  for (platform::Integer q = 1; q <= 4; ++q) {
    testing_support::set_board(form, start);
    for (int i = 0; i < 4; ++i) {
      form.rotatecw(q);
      form.resync();
    }
    EXPECT_EQ(testing_support::cells(form), start) << "4 x cw, quadrant " << q;
    for (int i = 0; i < 4; ++i) {
      form.rotateccw(q);
      form.resync();
    }
    EXPECT_EQ(testing_support::cells(form), start) << "4 x ccw, quadrant " << q;
    form.rotatecw(q);
    form.resync();
    form.rotateccw(q);
    form.resync();
    EXPECT_EQ(testing_support::cells(form), start) << "cw then ccw, quadrant " << q;
  }
}

TEST_F(BoardTest, ATurnOfAQuadrantOutsideOneToFourWritesNothingButStillRereadsAllCells) {
  testing_support::set_board(form, solved);
  // The caption repeats the 4 on purpose: cell9 can only become 4 by being read again from its
  // label.
  form.Label9.Caption("4");  // a text the cells have not seen yet
  for (platform::Integer q : {0, 5, -1, 32767}) {
    form.quadrant = q;
    backend.press(101);
    backend.press(103);
  }
  EXPECT_EQ(testing_support::texts(form), (Board{1, 2, 3, 4, 5, 6, 7, 8, 4}));
  EXPECT_EQ(form.cell9, 4);
}

TEST_F(BoardTest, ATextThatIsNotANumberEndsTheProgramWithARuntimeError) {
  // The turn key re-reads all the cells, so the bad caption is met whichever quadrant is selected.
  form.Label3.Caption("x");
  backend.press(101);
  EXPECT_TRUE(backend.ended());
  EXPECT_NE(backend.exit_status(), 0);
  // Stops the test here when no message was shown, as back() on an empty list is undefined.
  ASSERT_FALSE(backend.messages().empty());
  EXPECT_EQ(backend.messages().back(), "Run-time error '13': Type mismatch");
}

TEST_F(BoardTest, ScrambleResetsScoreFrameAndQuadrantAndKeepsTheBoardAPermutation) {
  for (int round = 0; round < 50; ++round) {
    // These values all differ from the ones expected after the scramble, so each reset has to
    // happen in every round.
    form.score = 120;
    form.quadrant = 4;
    form.Shape1.Left(1200);
    form.Shape1.Top(700);
    form.drawn = 3;
    form.moniarvonta();
    EXPECT_EQ(form.score, 5000);
    EXPECT_EQ(form.quadrant, 1);
    EXPECT_EQ(form.Shape1.Left(), 840);
    EXPECT_EQ(form.Shape1.Top(), 340);
    EXPECT_EQ(form.drawn, 0);
    const Board board = testing_support::cells(form);
    // Nine distinct values in nine cells mean that no value was lost or doubled.
    EXPECT_EQ(std::set<int>(board.begin(), board.end()).size(), 9U);
    EXPECT_EQ(testing_support::texts(form), board);
  }
}

TEST_F(BoardTest, ADrawTurnsAtMostOneQuadrantCounterclockwiseAndLeavesDrawnAtZero) {
  // Every single draw either leaves the board or turns one quadrant counterclockwise.
  std::set<int> outcomes;
  for (int draw = 0; draw < 200; ++draw) {
    testing_support::set_board(form, solved);
    form.arvo();
    EXPECT_EQ(form.drawn, 0);
    // The result is copied out first, because the search below overwrites the form's board.
    const Board after = testing_support::cells(form);
    // 5 stands for an unchanged board, 1 to 4 for the quadrant turned, and 0 for no match yet. A
    // draw that leaves 2 5 3 1 4 6 7 8 9 matches at quadrant 1.
    int matched = after == solved ? 5 : 0;
    for (platform::Integer q = 1; q <= 4 && matched == 0; ++q) {
      testing_support::set_board(form, solved);
      form.rotateccw(q);
      form.resync();
      if (testing_support::cells(form) == after) matched = q;
    }
    ASSERT_NE(matched, 0) << "draw " << draw << " did something other than a counterclockwise turn";
    outcomes.insert(matched);
  }
  EXPECT_EQ(outcomes, (std::set<int>{1, 2, 3, 4, 5}));  // a draw of 5 occurs and turns nothing
}

TEST_F(BoardTest, FOneScramblesThePlayersBoardFurtherNotTheSolvedBoard) {
  // The same draws applied to two different boards give two different results.
  platform::HeadlessPort other_backend{testing_support::desktop_faces()};
  game::Form1 other;
  other_backend.load(other);
  testing_support::set_board(form, solved);
  testing_support::set_board(other, {2, 1, 3, 4, 5, 6, 7, 8, 9});
  backend.press(112);
  other_backend.press(112);
  EXPECT_NE(testing_support::cells(form), testing_support::cells(other));
}

}  // namespace
