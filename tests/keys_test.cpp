// Key dispatch: thirteen codes act, whatever the modifiers; every other code does nothing.
#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <utility>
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

// The keypad: each key's digit code and its navigation code.
struct KeypadCase {
  SDL_Scancode scancode;
  platform::Integer digit;
  platform::Integer navigation;
};
constexpr KeypadCase keypad[] = {
    {SDL_SCANCODE_KP_0, 96, 45},  {SDL_SCANCODE_KP_1, 97, 35},       {SDL_SCANCODE_KP_2, 98, 40},
    {SDL_SCANCODE_KP_3, 99, 34},  {SDL_SCANCODE_KP_4, 100, 37},      {SDL_SCANCODE_KP_5, 101, 12},
    {SDL_SCANCODE_KP_6, 102, 39}, {SDL_SCANCODE_KP_7, 103, 36},      {SDL_SCANCODE_KP_8, 104, 38},
    {SDL_SCANCODE_KP_9, 105, 33}, {SDL_SCANCODE_KP_PERIOD, 110, 46},
};

// Which modifier states make the keypad type digits: Num Lock on and Shift up, whatever else
// is held. Shift with Num Lock on gives the navigation key, as X's keypad rule has it.
struct ModifierCase {
  Uint16 modifiers;
  bool digits;
};
constexpr ModifierCase keypad_modifiers[] = {
    {KMOD_NONE, false},
    {KMOD_NUM, true},
    {KMOD_NUM | KMOD_LSHIFT, false},
    {KMOD_NUM | KMOD_RSHIFT, false},
    {KMOD_NUM | KMOD_LSHIFT | KMOD_RSHIFT, false},
    {KMOD_LSHIFT, false},
    {KMOD_NUM | KMOD_LCTRL, true},
    {KMOD_NUM | KMOD_RALT, true},
    {KMOD_NUM | KMOD_CAPS, true},
    {KMOD_NUM | KMOD_LCTRL | KMOD_LALT, true},
    {KMOD_NUM | KMOD_LSHIFT | KMOD_LCTRL | KMOD_LALT, false},
    {KMOD_LCTRL | KMOD_CAPS, false},
};

TEST(VirtualKeys, TheKeypadTypesDigitsOnlyWithNumLockOnAndShiftUp) {
  for (const ModifierCase& state : keypad_modifiers) {
    for (const KeypadCase& key : keypad) {
      EXPECT_EQ(platform::virtual_key(key.scancode, state.modifiers),
                state.digits ? key.digit : key.navigation)
          << SDL_GetScancodeName(key.scancode) << " with modifiers 0x" << std::hex
          << state.modifiers;
    }
  }
}

// Keys off the keypad map by scancode, and no modifier changes their code.
struct KeyCase {
  SDL_Scancode scancode;
  platform::Integer code;
};

TEST(VirtualKeys, OtherKeysMapByScancodeWhateverTheModifiers) {
  const KeyCase cases[] = {
      {SDL_SCANCODE_1, 49},        {SDL_SCANCODE_4, 52},      {SDL_SCANCODE_0, 48},
      {SDL_SCANCODE_9, 57},        {SDL_SCANCODE_ESCAPE, 27}, {SDL_SCANCODE_F1, 112},
      {SDL_SCANCODE_F5, 116},      {SDL_SCANCODE_UP, 38},     {SDL_SCANCODE_DOWN, 40},
      {SDL_SCANCODE_A, 65},        {SDL_SCANCODE_Z, 90},      {SDL_SCANCODE_KP_ENTER, 13},
      {SDL_SCANCODE_KP_PLUS, 107}, {SDL_SCANCODE_F13, 0},
  };
  for (const ModifierCase& state : keypad_modifiers) {
    for (const KeyCase& key : cases) {
      EXPECT_EQ(platform::virtual_key(key.scancode, state.modifiers), key.code)
          << SDL_GetScancodeName(key.scancode) << " with modifiers 0x" << std::hex
          << state.modifiers;
    }
  }
}

// From the keyboard's state to the game: a keypad turn acts with Num Lock on, and Shift held
// with it makes it a navigation key that the game ignores; Ctrl and Alt do not.
TEST(VirtualKeys, TheGameIgnoresTheKeypadWithShiftHeldUnderNumLock) {
  const ModifierCase cases[] = {
      {KMOD_NUM, true},
      {KMOD_NUM | KMOD_LSHIFT, false},
      {KMOD_NONE, false},
      {KMOD_NUM | KMOD_LCTRL, true},
      {KMOD_NUM | KMOD_LALT, true},
  };
  for (const ModifierCase& state : cases) {
    for (SDL_Scancode scancode : {SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_2}) {
      const platform::Integer code = platform::virtual_key(scancode, state.modifiers);
      const platform::Integer shift = platform::shift_state(state.modifiers);
      EXPECT_EQ(acts(code, shift, 1), state.digits)
          << SDL_GetScancodeName(scancode) << " with modifiers 0x" << std::hex << state.modifiers;
    }
  }
}

// The arrow layout: each of its keys sends exactly the code of the keypad key it stands for,
// with Num Lock on; no other key is part of it, the keypad's own keys and the left Shift
// neither.
TEST(ArrowLayout, EachKeySendsTheCodeOfTheKeypadKeyItStandsFor) {
  const std::pair<SDL_Scancode, SDL_Scancode> layout[] = {
      {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8},     {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2},
      {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4},   {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6},
      {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_5}, {SDL_SCANCODE_RSHIFT, SDL_SCANCODE_KP_7},
  };
  std::set<platform::Integer> sent;
  for (const auto& [key, keypad_key] : layout) {
    EXPECT_EQ(platform::arrow_key(key),
              platform::virtual_key(keypad_key, static_cast<Uint16>(KMOD_NUM)))
        << SDL_GetScancodeName(key);
    sent.insert(platform::arrow_key(key));
  }
  // Between them, the six keys that move and turn the frame.
  EXPECT_EQ(sent, (std::set<platform::Integer>{98, 100, 101, 102, 103, 104}));
  for (const SDL_Scancode other :
       {SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_7,
        SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RCTRL, SDL_SCANCODE_SPACE,
        SDL_SCANCODE_W, SDL_SCANCODE_8, SDL_SCANCODE_PAGEUP, SDL_SCANCODE_HOME, SDL_SCANCODE_ESCAPE,
        SDL_SCANCODE_F5, SDL_SCANCODE_1}) {
    EXPECT_EQ(platform::arrow_key(other), 0) << SDL_GetScancodeName(other);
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
