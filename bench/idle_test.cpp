// An idle game repaints nothing: its timers run, but none of them changes what is seen.
#include <gtest/gtest.h>

#include "faces.h"
#include "game/form1.h"
#include "platform/headless/headless_port.h"

namespace {

constexpr platform::Integer keypad_5 = 101;

TEST(Idle, TenSecondsWithoutInputRepaintNothing) {
  platform::HeadlessPort backend{testing_support::desktop_faces()};
  game::Form1 form;
  backend.load(form);
  const int after_load = backend.repaints();
  const platform::Integer score = form.score;

  backend.advance(10'000);
  // Quiet, the timers' ticks may wait up to their tolerance; a key that is none of the
  // game's (code 0) first sees every tick due before it.
  EXPECT_GE(form.score, score - 2000);
  backend.press(0);

  // The timers did run all along: the score fell by 2 every 10 ms ...
  EXPECT_EQ(form.score, score - 2000);
  // ... and yet nothing was repainted.
  EXPECT_EQ(backend.repaints(), after_load);
  EXPECT_FALSE(backend.ended());
}

TEST(Idle, ATurnAfterTheIdleSpellRepaintsOnce) {
  platform::HeadlessPort backend{testing_support::desktop_faces()};
  game::Form1 form;
  backend.load(form);
  backend.advance(10'000);
  const int before = backend.repaints();

  backend.press(keypad_5);

  EXPECT_EQ(backend.repaints(), before + 1);
}

}  // namespace
