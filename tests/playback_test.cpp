// A replay played back on a port as a window plays it (PlaybackPort in front of the port):
// a loop that wakes late and a clock that moves on between any two readings still give the
// recorded game, the player's keys do not reach it, and Esc stops it.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "game/form1.h"
#include "platform/driver/driver.h"
#include "platform/driver/playback.h"
#include "replay_games.h"

namespace {

using platform::Input;
using platform::Milliseconds;

// A port whose loop wakes up to 40 ms late (or early), whose clock moves on by up to 15 ms at some
// of its readings (as a real one does between two calls on a busy machine), and whose player types
// keys now and then. Its boxes wait for nothing of their own: the playback closes them.
class LatePort final : public platform::Port {
 public:
  explicit LatePort(unsigned seed) : random_(seed) {}

  Milliseconds now() override {
    time_ += random_() % 4 == 0 ? static_cast<Milliseconds>(random_() % 16) : 0;
    return time_;
  }
  // Late, or now and then early: an event of the window's own wakes the loop before the
  // time it asked for.
  void wait(int timeout) override {
    const Milliseconds asked = timeout < 0 ? 1000 : timeout;
    if (random_() % 3 == 0) {
      time_ += static_cast<Milliseconds>(random_() % static_cast<unsigned>(asked + 1));
    } else {
      time_ += asked + static_cast<Milliseconds>(random_() % 41);
    }
  }
  std::optional<Input> take() override {
    if (player_keys.empty() || random_() % 4 != 0) return std::nullopt;
    const platform::Integer code = player_keys.front();
    player_keys.erase(player_keys.begin());
    return Input{.kind = Input::Kind::key_down, .arrival = time_, .key = code};
  }
  void open_window() override {}
  void present() override {}
  void beep() override {}
  std::unique_ptr<platform::BoxView> open_box(const std::string& text) override {
    boxes.push_back(text);
    return std::make_unique<Box>();
  }
  void drop_keys() override {}

  std::vector<platform::Integer> player_keys;
  std::vector<std::string> boxes;

 private:
  class Box final : public platform::BoxView {
   public:
    platform::MessageBox* rules() override { return nullptr; }
    std::optional<Input> next() override { return std::nullopt; }
    bool paint() override { return true; }
  };

  std::mt19937 random_;
  Milliseconds time_ = 50'000;
};

TEST(Playback, ALateLoopPlaysTheRecordedGameAndIgnoresThePlayer) {
  for (unsigned seed = 30; seed < 42; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const auto end = static_cast<testing_support::GameEnd>(seed % 3);
    const auto recorded = testing_support::record_game(seed, end);
    LatePort inner(seed);
    // Turns and moves of the player's own, which would change the board if they came through.
    inner.player_keys = {101, 101, 102, 103, 98, 101, 112, 116, 50};
    platform::PlaybackPort playback(inner, recorded.replay);
    platform::Driver driver(playback);
    playback.follow(driver.runtime());
    game::Form1 form;
    EXPECT_EQ(driver.run(form), 0);
    EXPECT_FALSE(playback.stopped());
    EXPECT_EQ(form.score, recorded.score);
    EXPECT_EQ(inner.boxes, recorded.boxes);
    const auto verdict = platform::replay::judge(recorded.replay, playback.replayed(), form.score);
    EXPECT_TRUE(verdict.verified) << verdict.line;
  }
}

TEST(Playback, EscFromThePlayerStopsIt) {
  const auto recorded = testing_support::record_game(7, testing_support::GameEnd::solve);
  LatePort inner(7);
  inner.player_keys = {27};
  platform::PlaybackPort playback(inner, recorded.replay);
  platform::Driver driver(playback);
  playback.follow(driver.runtime());
  game::Form1 form;
  EXPECT_EQ(driver.run(form), 0);
  EXPECT_TRUE(playback.stopped());
  EXPECT_TRUE(inner.boxes.empty());  // closed, not quit: no farewell box, no score box
  EXPECT_FALSE(platform::replay::judge(recorded.replay, playback.replayed(), form.score).verified);
}

}  // namespace
