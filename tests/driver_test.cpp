// The driver's rules around a message box, on a port of the test's own: the window drawn
// before a box opens, a box that cannot be shown or drawn told on stderr instead of a modal
// loop nobody sees, and the keys typed meanwhile dropped after it.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/platform_error.h"
#include "platform/driver/driver.h"

namespace {

using platform::BoxView;
using platform::Input;

// A port that records what the driver asks of it; its boxes follow a script of input.
class ScriptedPort final : public platform::Port {
 public:
  struct Box {
    bool opens = true;          // false: open_box throws, as when no window can be made
    bool paints = true;         // false: every paint after the first fails
    std::vector<Input> script;  // the box's input, in order; then it is closed
  };

  platform::Milliseconds now() override { return 0; }
  void wait(int /*timeout*/) override {}
  std::optional<Input> take() override {
    if (keys.empty()) return std::nullopt;
    const Input input = keys.front();
    keys.pop_front();
    return input;
  }
  void open_window() override { log.push_back("open window"); }
  void present() override { log.push_back("frame"); }
  void beep() override { log.push_back("beep"); }
  void drop_keys() override {
    log.push_back("drop keys");
    keys.clear();
  }
  std::unique_ptr<BoxView> open_box(const std::string& text) override;

  std::deque<Input> keys;
  Box box;
  std::vector<std::string> log;
  int box_inputs_taken = 0;
};

class ScriptedBox final : public BoxView {
 public:
  explicit ScriptedBox(ScriptedPort& port) : port_(port) {}
  ~ScriptedBox() override { port_.log.push_back("close box"); }
  ScriptedBox(const ScriptedBox&) = delete;
  ScriptedBox& operator=(const ScriptedBox&) = delete;
  platform::MessageBox* rules() override { return nullptr; }
  std::optional<Input> next() override {
    const auto taken = static_cast<std::size_t>(port_.box_inputs_taken++);
    if (taken < port_.box.script.size()) return port_.box.script[taken];
    return Input{.kind = Input::Kind::close};
  }
  bool paint() override {
    port_.log.push_back("paint box");
    return port_.box.paints;
  }

 private:
  ScriptedPort& port_;
};

std::unique_ptr<BoxView> ScriptedPort::open_box(const std::string& text) {
  if (!box.opens) throw platform::PlatformError("no box");
  log.push_back("open box: " + text);
  return std::make_unique<ScriptedBox>(*this);
}

// A form whose Escape changes the window and then opens a box.
class Boxing : public platform::Form {
 public:
  Boxing() {
    design({.ClientWidth = 1500, .ClientHeight = 1500});
    add(caption, {.place = {0, 0, 600, 300}, .Caption = "0"});
    KeyDown = [this](platform::Integer& code, platform::Integer) {
      ++keys;
      if (code != 27) return;
      caption.Caption("1");
      message_box("Goodbye");
    };
  }
  platform::Label caption;
  int keys = 0;
};

Input escape() {
  return {.kind = Input::Kind::key_down, .key = 27};
}

// A loaded form on the scripted port.
struct Loaded {
  Loaded() { driver.load(form); }
  // Escape in a step of the loop, with what the driver wrote on stderr meanwhile.
  std::string step_on_escape() {
    port.keys = {escape()};
    testing::internal::CaptureStderr();
    driver.step();
    return testing::internal::GetCapturedStderr();
  }
  ScriptedPort port;
  platform::Driver driver{port};
  Boxing form;
};

TEST(DriverBox, TheWindowIsDrawnBeforeTheBoxAndTheKeysTypedMeanwhileAreDropped) {
  Loaded game;
  ScriptedPort& port = game.port;
  port.keys = {escape(), {.kind = Input::Kind::key_down, .key = 'A'}};
  port.box.script = {{.kind = Input::Kind::exposed}};
  port.log.clear();
  game.driver.step();
  EXPECT_EQ(port.log, (std::vector<std::string>{"frame", "open box: Goodbye", "paint box",
                                                "close box", "drop keys"}));
  EXPECT_EQ(game.form.keys, 1);  // the key queued behind Escape went with the box
}

TEST(DriverBox, ABoxThatCannotBeShownIsToldOnStderrAndTheGameGoesOn) {
  Loaded game;
  game.port.box.opens = false;
  EXPECT_EQ(game.step_on_escape(), "swivlet: Goodbye\n");
  EXPECT_FALSE(game.driver.runtime().ended());
  EXPECT_FALSE(game.driver.runtime().modal());
}

// A box whose paint fails would be a modal loop the player cannot see: it closes at once.
TEST(DriverBox, ABoxThatCannotBeDrawnClosesAndIsToldOnStderr) {
  Loaded game;
  game.port.box.paints = false;
  // Without the rule the box would wait through all of its input, for ever on a real port.
  game.port.box.script.assign(50, {.kind = Input::Kind::exposed});
  EXPECT_EQ(game.step_on_escape(), "swivlet: Goodbye\n");
  EXPECT_EQ(game.port.box_inputs_taken, 1);
  EXPECT_FALSE(game.driver.runtime().modal());
}

}  // namespace
