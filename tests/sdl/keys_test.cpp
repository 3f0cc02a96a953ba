// The desktop's keys: SDL's scancodes and modifier state to the game's virtual-key codes.
#include "platform/sdl/keys.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "game_fixture.h"

// Last: Xlib's macros (None, Bool) would break the headers above.
#include <X11/Xlib.h>

namespace {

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
      EXPECT_EQ(testing_support::acts(code, shift, 1), state.digits)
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

// A key-down's Num Lock is the server's at its own X key press, whatever SDL holds; the other
// modifiers stay SDL's. A key-down with no key press just before it (SDL makes those when
// the focus comes back) keeps SDL's.
XEvent key_press(unsigned int state) {
  XEvent event{};
  event.xkey.type = KeyPress;
  event.xkey.state = state;
  return event;
}

XEvent other_event(int type) {
  XEvent event{};
  event.type = type;
  return event;
}

TEST(NumLockAtKeys, AKeyDownTakesNumLockFromTheKeyPressJustBeforeIt) {
  struct Case {
    const char* what;
    unsigned int mask;
    std::vector<XEvent> before;
    Uint16 sdl;
    Uint16 expected;
  };
  const Case cases[] = {
      {"on at the press, off in SDL", Mod2Mask, {key_press(Mod2Mask)}, KMOD_NONE, KMOD_NUM},
      {"off at the press, on in SDL", Mod2Mask, {key_press(0)}, KMOD_NUM, KMOD_NONE},
      {"Shift stays SDL's",
       Mod2Mask,
       {key_press(Mod2Mask | ShiftMask)},
       KMOD_LSHIFT,
       KMOD_NUM | KMOD_LSHIFT},
      {"the last press counts", Mod2Mask, {key_press(0), key_press(Mod2Mask)}, KMOD_NONE, KMOD_NUM},
      {"Num Lock on another modifier", Mod3Mask, {key_press(Mod2Mask)}, KMOD_NUM, KMOD_NONE},
      {"no key press", Mod2Mask, {}, KMOD_NUM, KMOD_NUM},
      {"the focus after the press",
       Mod2Mask,
       {key_press(0), other_event(FocusIn)},
       KMOD_NUM,
       KMOD_NUM},
      {"a release after the press",
       Mod2Mask,
       {key_press(Mod2Mask), other_event(KeyRelease)},
       KMOD_NONE,
       KMOD_NONE},
      {"no key locks Num Lock", 0, {key_press(Mod2Mask)}, KMOD_NONE, KMOD_NONE},
  };
  for (const Case& c : cases) {
    platform::NumLockAtKeys num_lock(c.mask);
    for (const XEvent& event : c.before) num_lock.saw(event);
    EXPECT_EQ(num_lock.modifiers(c.sdl), c.expected) << c.what;
  }
}

TEST(NumLockAtKeys, OneKeyPressStampsOneKeyDown) {
  platform::NumLockAtKeys num_lock(Mod2Mask);
  num_lock.saw(key_press(Mod2Mask));
  EXPECT_EQ(num_lock.modifiers(KMOD_NONE), KMOD_NUM);
  EXPECT_EQ(num_lock.modifiers(KMOD_NONE), KMOD_NONE) << "a second key-down of the same press";

  num_lock.saw(key_press(Mod2Mask));
  num_lock.forget();
  EXPECT_EQ(num_lock.modifiers(KMOD_NONE), KMOD_NONE) << "after SDL's key events were dropped";
}

}  // namespace
