// The headless port: a virtual clock that tests advance, keys that tests inject, message
// boxes and beeps that are recorded, and the window's pixels on request. The loop is the
// driver's, the one every backend runs.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/runtime.h"
#include "platform/driver/driver.h"
#include "platform/render/render.h"

namespace platform {

class HeadlessPort final : public Port {
 public:
  // Draws the window with the faces of `faces`, which must outlive the port.
  explicit HeadlessPort(FaceSource& faces);
  ~HeadlessPort() override;

  // Loads the form: its Load event runs and its timers start at the current virtual time.
  void load(Form& form);
  // Moves the clock on by `ms`, running the loop on the way as the real one does: it wakes
  // at each of the runtime's next_wake() times and delivers the ticks due by then (with
  // tolerances, a quiet window's ticks come in bursts, each as the tick of its due time).
  void advance(Milliseconds ms);
  // Moves the clock on by `ms` without running the loop, as if it had been busy or stopped;
  // the next advance or key replays the overdue ticks one by one (those more than 5 minutes
  // overdue merged away).
  void stall(Milliseconds ms) { now_ += ms; }
  // A key-down event, arrived now: every tick due by now comes first.
  void press(Integer key_code, Integer shift = 0);

  // Runs after every output the player would see or hear (a frame, a beep, a box), with
  // its kind ("frame", "beep", "box") and, for a box, its text.
  std::function<void(const std::string& kind, const std::string& text)> on_output;

  [[nodiscard]] Runtime& runtime() { return driver_.runtime(); }
  [[nodiscard]] bool ended() const { return driver_.runtime().ended(); }
  [[nodiscard]] int exit_status() const { return driver_.runtime().exit_status(); }

  // What the player would have seen and heard. Each box's text is recorded; platform::MessageBox
  // draws it as every backend shows it.
  [[nodiscard]] const std::vector<std::string>& messages() const { return messages_; }
  [[nodiscard]] int beeps() const { return beeps_; }
  [[nodiscard]] int repaints() const { return repaints_; }

  // Runs while a message box is open, with its text; the box closes when it returns.
  // It may advance the clock or press keys, as a player would while the box is open.
  std::function<void(const std::string&)> on_message;

  // The window's pixels now, drawn by the real backend's renderer.
  [[nodiscard]] Bitmap render(int scale = 1);
  // 0xRRGGBB of one pixel of a rendered window; throws std::out_of_range outside it.
  [[nodiscard]] static std::uint32_t pixel(const Bitmap& bitmap, int x, int y);
  // Writes a bitmap as an opaque 8-bit RGB PNG file; false when it cannot be written.
  static bool save_png(const Bitmap& bitmap, const std::string& path);

  // The port (driver.h).
  Milliseconds now() override { return now_; }
  void wait(int /*timeout*/) override {}  // the tests move the clock
  [[nodiscard]] std::optional<Input> take() override;
  void open_window() override {}
  void present() override;
  void beep() override;
  [[nodiscard]] std::unique_ptr<BoxView> open_box(const std::string& text) override;
  void drop_keys() override { waiting_.clear(); }

 private:
  FaceSource& faces_;
  Driver driver_{*this};
  std::deque<Input> waiting_;
  Form* form_ = nullptr;
  Milliseconds now_ = 0;
  std::vector<std::string> messages_;
  int beeps_ = 0;
  int repaints_ = 0;
  std::unique_ptr<Renderer> renderer_;
};

}  // namespace platform
