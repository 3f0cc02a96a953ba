// The selector frame and the selected quadrant: the four moves and the quadrant indicator.
#include <gtest/gtest.h>

#include "game_fixture.h"

namespace {

using testing_support::GameTest;

using Selector = GameTest;

enum Key : platform::Integer { down = 98, up = 104, left = 100, right = 102 };

struct Place {
  platform::Integer quadrant;
  float Left;
  float Top;
  bool operator==(const Place&) const = default;
};

constexpr Place home{1, 840, 340};
constexpr Place places[] = {{}, {1, 840, 340}, {2, 1200, 340}, {3, 840, 700}, {4, 1200, 700}};

struct Step {
  platform::Integer from;
  Key key;
  platform::Integer to;  // the same quadrant: a move at the edge, which changes nothing
};

TEST_F(Selector, EveryMoveFromEveryQuadrantGoesWhereTheStateMachineSays) {
  const Step table[] = {
      {1, down, 3}, {1, up, 1}, {1, left, 1}, {1, right, 2},  //
      {2, down, 4}, {2, up, 2}, {2, left, 1}, {2, right, 2},  //
      {3, down, 3}, {3, up, 1}, {3, left, 3}, {3, right, 4},  //
      {4, down, 4}, {4, up, 2}, {4, left, 3}, {4, right, 4},
  };
  for (const Step& step : table) {
    backend.press(112);  // F1: frame and quadrant home
    ASSERT_EQ((Place{form.quadrant, form.Shape1.Left(), form.Shape1.Top()}), home);
    if (step.from == 2 || step.from == 4) backend.press(right);
    if (step.from == 3 || step.from == 4) backend.press(down);
    ASSERT_EQ((Place{form.quadrant, form.Shape1.Left(), form.Shape1.Top()}), places[step.from]);
    backend.press(step.key);
    EXPECT_EQ((Place{form.quadrant, form.Shape1.Left(), form.Shape1.Top()}), places[step.to])
        << "from " << step.from << " key " << step.key;
  }
}

TEST_F(Selector, AMoveStepsTheFrameWhateverTheQuadrantHoldsAndTheEdgeTestReadsTheFrame) {
  form.quadrant = 7;  // matches neither source of the move
  backend.press(down);
  EXPECT_EQ(form.Shape1.Top(), 700);
  EXPECT_EQ(form.quadrant, 7);
  form.quadrant = 1;
  backend.press(down);  // the frame is at its lower edge: nothing changes
  EXPECT_EQ(form.quadrant, 1);
  EXPECT_EQ(form.Shape1.Top(), 700);
}

TEST_F(Selector, ATurnActsOnTheNewQuadrantAtOnce) {
  testing_support::set_board(form, testing_support::solved);
  backend.press(right);
  backend.press(101);  // before any tick of Timer1
  EXPECT_EQ(testing_support::cells(form), (testing_support::Board{1, 5, 2, 4, 6, 3, 7, 8, 9}));
}

TEST_F(Selector, TheQuadrantIndicatorFollowsFromTheNextTickAndIsNeverSeen) {
  backend.advance(10);
  EXPECT_EQ(form.Label10.Caption(), "1");
  const int repaints = backend.repaints();
  backend.press(down);
  EXPECT_EQ(form.Label10.Caption(), "1");
  EXPECT_EQ(backend.repaints(), repaints + 1);  // the frame moved
  backend.advance(10);
  EXPECT_EQ(form.Label10.Caption(), "3");
  EXPECT_EQ(backend.repaints(), repaints + 1);  // the indicator lies below the window
}

}  // namespace
