// The score: two points fewer every 10 ms, its floor, its message, on the virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_fixture.h"
#include "platform/core/error.h"

namespace {

using testing_support::end_message;
using testing_support::GameTest;
using testing_support::set_board;
using testing_support::solved;

using Score = GameTest;

TEST_F(Score, FallsByTwoOnEveryTickOfTimer5) {
  backend.advance(1000);
  // A tick due exactly when the advance ends still counts, so 1000 ms brings 100 ticks.
  EXPECT_EQ(form.score, 5000 - 2 * 100);
  backend.advance(24000);
  EXPECT_EQ(form.score, 0);
  // Zero is no floor: the 2501st tick goes below it.
  backend.advance(10);
  EXPECT_EQ(form.score, -2);
}

// Departure 1: where the score's overflow would end the game with an error, it stays put.
TEST_F(Score, StopsAtItsLowestValueAndTheGameGoesOn) {
  // 18884 ticks take off 37768 points, and 5000 - 37768 is exactly -32768; one more step would
  // leave the range of a 16-bit integer.
  backend.advance(18884 * 10);
  EXPECT_EQ(form.score, -32768);
  backend.advance(1000 * 1000);
  EXPECT_EQ(form.score, -32768);
  EXPECT_FALSE(backend.ended());
  set_board(form, solved);
  // Timer2 was armed long ago, so the first 10 ms bring the solved check and the next 10 ms the
  // end by Timer4.
  backend.advance(20);
  EXPECT_EQ(backend.messages(), (std::vector<std::string>{"You got -32768 points!", end_message}));
  EXPECT_EQ(backend.exit_status(), 0);
}

TEST_F(Score, TheScoreMessageShowsThePlainDecimalTextOfTheScore) {
  const std::pair<platform::Integer, const char*> cases[] = {
      {0, "You got 0 points!"}, {-120, "You got -120 points!"}, {-32768, "You got -32768 points!"}};
  for (const auto& [score, text] : cases) {
    platform::HeadlessPort other_backend{testing_support::desktop_faces()};
    game::Form1 other;
    other_backend.load(other);
    other.score = score;
    EXPECT_THROW(other.Timer4_Timer(), platform::ProgramEnd);
    ASSERT_EQ(other_backend.messages().size(), 2U);
    EXPECT_EQ(other_backend.messages()[0], text);
    EXPECT_EQ(other_backend.messages()[1], end_message);
  }
}

}  // namespace
