// Escape: the farewell box and the end of the game, and nothing reaching the game meanwhile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "faces.h"
#include "game_fixture.h"

namespace {

using testing_support::farewell;
using testing_support::GameTest;

using Quit = GameTest;

TEST_F(Quit, EscapeShowsTheFarewellAndEndsWithStatusZeroAtAnyMoment) {
  for (platform::Milliseconds at : {0, 500, 1500, 30000, 200000}) {
    platform::HeadlessPort other_backend{testing_support::desktop_faces()};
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
  // Runs while the box is open: 101 would turn the quadrant and 112 would show the score.
  backend.on_message = [&](const std::string&) {
    backend.press(101);
    backend.press(112);
    backend.advance(3000);
  };
  backend.press(27);
  EXPECT_EQ(testing_support::cells(form), before);
  // The three seconds spent in the box must not lower the score either.
  EXPECT_EQ(form.score, 5000);
}

}  // namespace
