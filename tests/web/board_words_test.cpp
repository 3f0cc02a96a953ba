// The board in words, as the page's screen-reader line says it, for the game's own form.
#include <gtest/gtest.h>

#include <string>

#include "game_fixture.h"
#include "platform/web/board.h"

namespace {

using platform::web::board_text;
using testing_support::GameTest;

using BoardWordsTest = GameTest;

constexpr platform::Integer down = 98, left = 100, clockwise = 101, right = 102, up = 104;

TEST_F(BoardWordsTest, SaysTheDigitsByRowsAndWhereTheFrameStandsAfterEachMove) {
  testing_support::set_board(form, {4, 1, 3, 2, 5, 6, 7, 8, 9});
  EXPECT_EQ(board_text(form), "Board: 4 1 3; 2 5 6; 7 8 9. Frame at the top left.");
  struct Step {
    platform::Integer key;
    const char* said;
  };
  const Step steps[] = {
      {clockwise, "Board: 2 4 3; 5 1 6; 7 8 9. Frame at the top left."},
      {right, "Board: 2 4 3; 5 1 6; 7 8 9. Frame at the top right."},
      {right, "Board: 2 4 3; 5 1 6; 7 8 9. Frame at the top right."},  // the edge
      {down, "Board: 2 4 3; 5 1 6; 7 8 9. Frame at the bottom right."},
      {clockwise, "Board: 2 4 3; 5 8 1; 7 9 6. Frame at the bottom right."},
      {left, "Board: 2 4 3; 5 8 1; 7 9 6. Frame at the bottom left."},
      {up, "Board: 2 4 3; 5 8 1; 7 9 6. Frame at the top left."},
  };
  for (const Step& step : steps) {
    backend.press(step.key);
    EXPECT_EQ(board_text(form), step.said) << "after key " << step.key;
  }
}

TEST_F(BoardWordsTest, LeavesOutTheLabelOutsideTheWindowThatTicksWrite) {
  // Label10 (the quadrant indicator) stands below the client area: a tick writes it, the
  // player never sees it, and the line never says it.
  testing_support::set_board(form, testing_support::solved);
  backend.advance(50);
  EXPECT_EQ(form.Label10.Caption(), "1");
  EXPECT_EQ(board_text(form), "Board: 1 2 3; 4 5 6; 7 8 9. Frame at the top left.");
}

TEST(BoardWords, AFormWithoutLabelsSaysNothingAndOneWithoutAFrameSaysNoPlace) {
  platform::Form empty;
  empty.design({.ClientWidth = 1500, .ClientHeight = 1500});
  EXPECT_EQ(board_text(empty), "");
  platform::Form plain;
  plain.design({.ClientWidth = 1500, .ClientHeight = 1500});
  platform::Label a;
  platform::Label b;
  platform::Label c;
  plain.add(a, {.place = {400, 100, 200, 200}, .Caption = "b"});
  plain.add(b, {.place = {100, 100, 200, 200}, .Caption = "a"});
  plain.add(c, {.place = {100, 500, 200, 200}, .Caption = "c"});
  EXPECT_EQ(board_text(plain), "Board: a b; c.");
}

}  // namespace
