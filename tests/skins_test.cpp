// Skins and the colour cycle of the digits.
#include <gtest/gtest.h>

#include "game_fixture.h"

namespace {

using testing_support::GameTest;

using Skins = GameTest;

TEST_F(Skins, TheDigitKeysShowTheirHoldersPicturesAndRepaintOnlyOnAChange) {
  EXPECT_TRUE(form.Picture() == form.rot1.Picture());
  const int start = backend.repaints();
  // The character serves as the key code: '1' is 49, the digit row's code, while the keypad's 1 is
  // 97.
  backend.press('1');  // picture 1 is already the background
  EXPECT_EQ(backend.repaints(), start);
  // The order matters: each key must change the picture left by the one before, so '1' comes last,
  // when rot1 no longer shows.
  const std::pair<platform::Integer, const platform::Image*> cases[] = {
      {'3', &form.Image2}, {'2', &form.rot2}, {'4', &form.Image3}, {'1', &form.rot1}};
  for (const auto& [key, holder] : cases) {
    const int before = backend.repaints();
    backend.press(key, 1);  // Shift changes nothing
    EXPECT_TRUE(form.Picture() == holder->Picture()) << key;
    EXPECT_EQ(backend.repaints(), before + 1) << key;
    backend.press(key);
    EXPECT_EQ(backend.repaints(), before + 1) << "the same key twice, " << key;
  }
  // Were these two pictures alike, the comparisons above could not tell '1' from '2'.
  EXPECT_FALSE(form.rot1.Picture() == form.rot2.Picture());
}

TEST_F(Skins, TheKeypadDigitsNeverSwitchPictures) {
  for (platform::Integer key : {97, 98, 99, 100}) {
    backend.press(key);
    EXPECT_TRUE(form.Picture() == form.rot1.Picture()) << key;
  }
}

using Colours = GameTest;

TEST_F(Colours, FFiveStepsAllNineDigitsThroughTenColoursAndStartsAgain) {
  const std::pair<int, platform::Colour> cases[] = {
      {1, 0x00000000}, {2, 0x00C0C0C0}, {5, 0x000000C0}, {10, 0x0000FF00}, {11, 0x00000000}};
  EXPECT_EQ(form.colourstep, 0);
  EXPECT_EQ(form.Label1.ForeColor(), platform::system_colour::button_text);
  int pressed = 0;
  for (const auto& [presses, colour] : cases) {
    // The counts are running totals, so only the difference is pressed: going from 5 to 10 adds
    // five presses.
    while (pressed < presses) {
      backend.press(116);
      ++pressed;
    }
    // The step runs from 1 to 10 and does not return to its initial 0: press 10 gives 10, press 11
    // gives 1.
    EXPECT_EQ(form.colourstep, (presses - 1) % 10 + 1);
    for (const platform::Label* label : testing_support::cell_labels(form)) {
      EXPECT_EQ(label->ForeColor(), colour) << presses << " presses";
    }
  }
}

TEST_F(Colours, NeitherF1NorASkinChangesTheColour) {
  backend.press(116);
  backend.press(116);
  backend.press(112);
  backend.press('3');
  // Two presses reach step 2, whose colour must outlast both F1 and the change of picture.
  EXPECT_EQ(form.colourstep, 2);
  EXPECT_EQ(form.Label5.ForeColor(), 0x00C0C0C0U);
}

}  // namespace
