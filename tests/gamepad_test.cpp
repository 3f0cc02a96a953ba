// A gamepad sends the game the keypad's codes and its other keys: a press acts once, a held
// direction repeats, the top button scrambles only when held, and what was held across a box
// does nothing more.
#include <gtest/gtest.h>

#include <vector>

#include "game_fixture.h"
#include "platform/core/gamepad.h"

namespace {

using platform::Integer;
using platform::PadButton;
using platform::PadMapper;
using Codes = std::vector<Integer>;

TEST(Gamepad, EachButtonSendsItsKeyOnceAsItGoesDown) {
  struct Case {
    PadButton button;
    Integer code;
  };
  const Case cases[] = {
      {PadButton::up, 104},        {PadButton::down, 98},          {PadButton::left, 100},
      {PadButton::right, 102},     {PadButton::bottom, 101},       {PadButton::right_face, 103},
      {PadButton::left_face, 116}, {PadButton::left_shoulder, 52}, {PadButton::right_shoulder, 50},
      {PadButton::back, 27},
  };
  for (const Case& c : cases) {
    PadMapper pad;
    EXPECT_EQ(pad.button(c.button, true, 0), Codes{c.code}) << static_cast<int>(c.button);
    EXPECT_EQ(pad.button(c.button, true, 10), Codes{}) << "a second report of the same press";
    EXPECT_EQ(pad.button(c.button, false, 20), Codes{});
    // Every code it sends is one the game acts on.
    EXPECT_TRUE(testing_support::acts(c.code, 0, 1) || testing_support::acts(c.code, 0, 4))
        << c.code;
  }
}

TEST(Gamepad, TheTopButtonScramblesOnlyOnceHeldForASecond) {
  PadMapper slip;
  EXPECT_EQ(slip.button(PadButton::top, true, 1000), Codes{});
  EXPECT_EQ(slip.advance(1999), Codes{});
  EXPECT_EQ(slip.button(PadButton::top, false, 1999), Codes{});
  EXPECT_EQ(slip.advance(60'000), Codes{}) << "a slip of the button never scrambles";
  EXPECT_FALSE(slip.next_due());

  PadMapper held;
  (void)held.button(PadButton::top, true, 1000);
  EXPECT_EQ(held.next_due(), 2000);
  EXPECT_EQ(held.advance(2000), Codes{112});
  EXPECT_EQ(held.advance(10'000), Codes{}) << "one scramble a hold";
  (void)held.button(PadButton::top, false, 10'000);
  (void)held.button(PadButton::top, true, 10'100);
  EXPECT_EQ(held.advance(11'100), Codes{112}) << "the next hold scrambles again";
}

TEST(Gamepad, AHeldDirectionRepeatsAsAHeldKeyAndTurnsDoNot) {
  PadMapper pad;
  EXPECT_EQ(pad.button(PadButton::bottom, true, 0), Codes{101});
  EXPECT_FALSE(pad.next_due()) << "a turn is one press, one turn";
  EXPECT_EQ(pad.button(PadButton::down, true, 0), Codes{98});
  EXPECT_EQ(pad.advance(PadMapper::repeat_delay - 1), Codes{});
  EXPECT_EQ(pad.advance(PadMapper::repeat_delay), Codes{98});
  EXPECT_EQ(pad.next_due(), PadMapper::repeat_delay + PadMapper::repeat_interval);
  // A port that wakes late gets one repeat, not a burst of those it slept through.
  EXPECT_EQ(pad.advance(10'000), Codes{98});
  // The direction pushed last repeats; letting go of the other leaves it repeating.
  EXPECT_EQ(pad.button(PadButton::left, true, 10'000), Codes{100});
  EXPECT_EQ(pad.button(PadButton::down, false, 10'001), Codes{});
  EXPECT_EQ(pad.advance(10'000 + PadMapper::repeat_delay), Codes{100});
  EXPECT_EQ(pad.button(PadButton::left, false, 10'600), Codes{});
  EXPECT_FALSE(pad.next_due());
}

TEST(Gamepad, TheStickMovesOncePerPushPastItsDeadZone) {
  struct Step {
    float x, y;
    Codes codes;
  };
  const Step steps[] = {
      {0.2F, 0.1F, {}},     // resting off centre: inside the dead zone
      {0.45F, 0.0F, {}},    // not yet pushed
      {0.7F, 0.2F, {102}},  // pushed right
      {0.9F, 0.1F, {}},     // further: the same push
      {0.4F, 0.0F, {}},     // back near the edge: still the same push
      {0.1F, 0.0F, {}},     // let go
      {0.0F, -0.8F, {104}}, {0.3F, -0.6F, {}},    {0.8F, -0.3F, {102}},  // up, then round to right
      {0.0F, 0.0F, {}},     {-0.6F, 0.5F, {100}}, {0.0F, 0.0F, {}},     {0.1F, 0.9F, {98}},
  };
  PadMapper pad;
  int at = 0;
  for (const Step& step : steps) {
    EXPECT_EQ(pad.stick(step.x, step.y, at += 10), step.codes) << step.x << ", " << step.y;
  }
  // Held down, the stick repeats like the cross.
  EXPECT_EQ(pad.advance(at + PadMapper::repeat_delay), Codes{98});
  (void)pad.stick(0.0F, 0.0F, at + 600);
  EXPECT_FALSE(pad.next_due());
}

TEST(Gamepad, TheShouldersStepFromThePictureShown) {
  PadMapper pad;
  EXPECT_EQ(pad.button(PadButton::right_shoulder, true, 0), Codes{50});
  (void)pad.button(PadButton::right_shoulder, false, 1);
  EXPECT_EQ(pad.button(PadButton::right_shoulder, true, 2), Codes{51});
  (void)pad.button(PadButton::right_shoulder, false, 3);
  pad.sent(52);  // the keyboard's 4
  EXPECT_EQ(pad.button(PadButton::right_shoulder, true, 4), Codes{49}) << "round to the first";
  EXPECT_EQ(pad.button(PadButton::left_shoulder, true, 5), Codes{52}) << "and back to the last";
  pad.sent(101);  // a turn: the picture stays
  EXPECT_EQ(pad.picture(), 4);
}

TEST(Gamepad, WhatWasHeldAcrossABoxActsNoMoreUntilLetGo) {
  PadMapper pad;
  (void)pad.button(PadButton::top, true, 0);
  (void)pad.button(PadButton::up, true, 0);
  (void)pad.button(PadButton::bottom, true, 0);
  (void)pad.stick(0.9F, 0.0F, 0);
  pad.forget_held();
  EXPECT_FALSE(pad.next_due()) << "no repeat and no scramble of a hold from before";
  EXPECT_EQ(pad.advance(5000), Codes{});
  EXPECT_EQ(pad.stick(0.0F, 0.9F, 5000), Codes{}) << "pushed from before: not until centred";
  EXPECT_EQ(pad.button(PadButton::bottom, false, 5000), Codes{});
  EXPECT_EQ(pad.button(PadButton::bottom, true, 5001), Codes{101}) << "a new press acts";
  // A release that went to the box: the next press after it acts all the same.
  EXPECT_EQ(pad.button(PadButton::up, true, 5001), Codes{104});
  (void)pad.stick(0.0F, 0.0F, 5002);
  EXPECT_EQ(pad.stick(0.0F, 0.9F, 5003), Codes{98});
  // An unplugged pad holds nothing: a new pad's first press acts at once.
  pad.release_all();
  EXPECT_EQ(pad.button(PadButton::up, true, 6000), Codes{104});
  EXPECT_EQ(PadMapper::box_key(PadButton::bottom), 13);
  EXPECT_EQ(PadMapper::box_key(PadButton::right_face), 0);
}

}  // namespace
