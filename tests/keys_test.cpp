// Key dispatch: thirteen codes act, whatever the modifiers; every other code does nothing.
#include <gtest/gtest.h>

#include <set>

#include "game_fixture.h"

namespace {

TEST(KeyDispatch, ExactlyTheThirteenGameCodesActWithOrWithoutModifiers) {
  const std::set<platform::Integer> game_codes{27,  49,  50,  51,  52,  98, 116,
                                               112, 104, 100, 102, 101, 103};
  for (platform::Integer shift : {0, 1, 2, 4, 7}) {
    std::set<platform::Integer> acting;
    for (int code = 0; code <= 255; ++code) {
      const auto key = static_cast<platform::Integer>(code);
      if (testing_support::acts(key, shift, 1) || testing_support::acts(key, shift, 4))
        acting.insert(key);
    }
    EXPECT_EQ(acting, game_codes) << "shift " << shift;
  }
}

TEST(KeyDispatch, EveryRepeatedKeyDownActsAgain) {
  platform::HeadlessPort backend{testing_support::desktop_faces()};
  game::Form1 form;
  backend.load(form);
  testing_support::set_board(form, testing_support::solved);
  for (int i = 0; i < 3; ++i) backend.press(101);  // three turns, as a held key repeats
  // Three quarter turns clockwise are one counterclockwise.
  EXPECT_EQ(testing_support::cells(form), (testing_support::Board{2, 5, 3, 1, 4, 6, 7, 8, 9}));
}

}  // namespace
