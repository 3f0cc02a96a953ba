// Start-up: the fields, the scrambled board, the frame and the first second of timers.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "game_fixture.h"

namespace {

using testing_support::Board;

TEST(StartUp, TheFormIsCreatedWithItsDesignedTextsAndAllFieldsZero) {
  game::Form1 form;
  // Until the form is loaded, captions and cell fields disagree: the labels already read 1 to 9
  // while the fields are zero.
  EXPECT_EQ(testing_support::texts(form), testing_support::solved);
  EXPECT_EQ(testing_support::cells(form), (Board{}));
  EXPECT_EQ(form.Label10.Caption(), "Label10");
  EXPECT_EQ(form.Shape1.Top(), 360);
  EXPECT_EQ(form.score, 0);
  EXPECT_EQ(form.quadrant, 0);
}

TEST(StartUp, LoadLeavesAScrambledBoardWithScoreQuadrantAndFrameAtHome) {
  platform::HeadlessPort backend{testing_support::desktop_faces()};
  game::Form1 form;
  backend.load(form);
  const Board board = testing_support::cells(form);
  EXPECT_EQ(std::set<int>(board.begin(), board.end()), (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_NE(board, testing_support::solved);
  EXPECT_EQ(testing_support::texts(form), board);
  EXPECT_EQ(form.score, 5000);
  EXPECT_EQ(form.quadrant, 1);
  EXPECT_EQ(form.drawn, 0);
  EXPECT_EQ(form.colourstep, 0);
  EXPECT_EQ(form.Shape1.Left(), 840);
  EXPECT_EQ(form.Shape1.Top(), 340);
  EXPECT_EQ(form.Label10.Caption(), "Label10");  // Timer1 has not ticked yet
}

TEST(StartUp, TheSolvedCheckIsArmedByTheFirstTickOfTimer3AfterOneSecond) {
  platform::HeadlessPort backend{testing_support::desktop_faces()};
  game::Form1 form;
  testing_support::punctual(form);
  backend.load(form);
  EXPECT_FALSE(form.Timer2.Enabled());
  backend.advance(999);
  EXPECT_FALSE(form.Timer2.Enabled());
  EXPECT_EQ(form.Label10.Caption(), "1");
  backend.advance(1);
  EXPECT_TRUE(form.Timer2.Enabled());
  backend.advance(5000);
  EXPECT_TRUE(form.Timer2.Enabled());
  EXPECT_FALSE(form.Timer4.Enabled());
}

// Runs the board printer and returns its output; a failure comes back as text too, so it shows in
// the caller's comparison.
std::string start_board_of_a_new_process() {
  FILE* pipe = popen(SWIVLET_PRINT_BOARD, "r");
  if (pipe == nullptr) return "cannot start " SWIVLET_PRINT_BOARD;
  std::string out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  const int status = pclose(pipe);
  // A failing status spoils the comparison even when the right board was printed.
  if (status != 0) out += " (exit status " + std::to_string(status) + ")";
  return out;
}

TEST(StartUp, EveryRunStartsFromTheSameBoard) {
  const std::string first = start_board_of_a_new_process();
  EXPECT_EQ(first, start_board_of_a_new_process());
  // Two runs that fail alike would pass the comparison above; the fixed text catches that.
  EXPECT_EQ(first, "9 3 1 2 7 4 6 5 8\n");  // the board every player meets
}

}  // namespace
