// Key dispatch: thirteen codes act, whatever the modifiers; every other code does nothing.
#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

#include "game_fixture.h"
#include "platform/sdl/keys.h"

namespace {

// Everything a key could change.
auto snapshot(game::Form1& form, const platform::Headless& backend) {
  std::vector<std::uint32_t> colours;
  for (const platform::Label* label : testing_support::cell_labels(form)) {
    colours.push_back(label->ForeColor());
  }
  return std::make_tuple(testing_support::cells(form), testing_support::texts(form), form.drawn,
                         form.score, form.colourstep, form.quadrant, form.Shape1.Left(),
                         form.Shape1.Top(), form.Picture().file().data(), colours,
                         backend.messages(), backend.ended(), form.Label10.Caption());
}

// Whether a key-down with this code changes anything, from a game whose frame is in
// `quadrant` and whose window shows no picture yet (so every skin key shows).
bool acts(platform::Integer code, platform::Integer shift, platform::Integer quadrant) {
  platform::Headless backend;
  game::Form1 form;
  backend.load(form);
  backend.advance(100);  // a score below 5000, so that F1 shows
  if (quadrant == 4) {
    backend.press(98);
    backend.press(102);
  }
  form.Picture(platform::Picture{});
  const auto before = snapshot(form, backend);
  backend.press(code, shift);
  return snapshot(form, backend) != before;
}

TEST(KeyDispatch, ExactlyTheThirteenGameCodesActWithOrWithoutModifiers) {
  const std::set<platform::Integer> game_codes{27,  49,  50,  51,  52,  98, 116,
                                               112, 104, 100, 102, 101, 103};
  for (platform::Integer shift : {0, 1, 2, 4, 7}) {
    std::set<platform::Integer> acting;
    for (int code = 0; code <= 255; ++code) {
      const auto key = static_cast<platform::Integer>(code);
      if (acts(key, shift, 1) || acts(key, shift, 4)) acting.insert(key);
    }
    EXPECT_EQ(acting, game_codes) << "shift " << shift;
  }
}

TEST(KeyDispatch, EveryRepeatedKeyDownActsAgain) {
  platform::Headless backend;
  game::Form1 form;
  backend.load(form);
  testing_support::set_board(form, testing_support::solved);
  for (int i = 0; i < 3; ++i) backend.press(101);  // three turns, as a held key repeats
  // Three quarter turns clockwise are one counterclockwise.
  EXPECT_EQ(testing_support::cells(form), (testing_support::Board{2, 5, 3, 1, 4, 6, 7, 8, 9}));
}

struct KeyCase {
  SDL_Scancode scancode;
  bool num_lock;
  platform::Integer code;
};

TEST(VirtualKeys, KeysMapByScancodeAndTheKeypadFollowsNumLock) {
  const KeyCase cases[] = {
      {SDL_SCANCODE_KP_2, true, 98},    {SDL_SCANCODE_KP_2, false, 40},
      {SDL_SCANCODE_KP_4, true, 100},   {SDL_SCANCODE_KP_4, false, 37},
      {SDL_SCANCODE_KP_5, true, 101},   {SDL_SCANCODE_KP_5, false, 12},
      {SDL_SCANCODE_KP_6, true, 102},   {SDL_SCANCODE_KP_6, false, 39},
      {SDL_SCANCODE_KP_7, true, 103},   {SDL_SCANCODE_KP_7, false, 36},
      {SDL_SCANCODE_KP_8, true, 104},   {SDL_SCANCODE_KP_8, false, 38},
      {SDL_SCANCODE_KP_0, true, 96},    {SDL_SCANCODE_KP_9, true, 105},
      {SDL_SCANCODE_1, false, 49},      {SDL_SCANCODE_4, true, 52},
      {SDL_SCANCODE_0, false, 48},      {SDL_SCANCODE_9, false, 57},
      {SDL_SCANCODE_ESCAPE, false, 27}, {SDL_SCANCODE_F1, false, 112},
      {SDL_SCANCODE_F5, true, 116},     {SDL_SCANCODE_UP, true, 38},
      {SDL_SCANCODE_DOWN, false, 40},   {SDL_SCANCODE_A, false, 65},
  };
  for (const KeyCase& key : cases) {
    EXPECT_EQ(platform::virtual_key(key.scancode, key.num_lock), key.code)
        << SDL_GetScancodeName(key.scancode) << (key.num_lock ? " with" : " without")
        << " Num Lock";
  }
}

TEST(VirtualKeys, ModifiersBecomeTheShiftArgument) {
  EXPECT_EQ(platform::shift_state(KMOD_NONE), 0);
  EXPECT_EQ(platform::shift_state(KMOD_NUM), 0);
  EXPECT_EQ(platform::shift_state(KMOD_LSHIFT), 1);
  EXPECT_EQ(platform::shift_state(KMOD_RCTRL), 2);
  EXPECT_EQ(platform::shift_state(KMOD_LALT), 4);
  EXPECT_EQ(platform::shift_state(KMOD_RSHIFT | KMOD_LCTRL | KMOD_RALT | KMOD_CAPS), 7);
}

}  // namespace
