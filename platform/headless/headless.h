// The headless backend: a virtual clock that tests advance, keys that tests inject,
// message boxes and beeps that are recorded, and the window's pixels on request.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/render.h"
#include "platform/runtime.h"

namespace platform {

class Headless final : public Backend {
 public:
  Headless();
  ~Headless() override;

  // Loads the form: its Load event runs and its timers start at the current virtual time.
  void load(Form& form);
  // Moves the clock on by `ms`, delivering every tick at its due time on the way.
  void advance(Milliseconds ms);
  // Moves the clock on by `ms` without running the loop, as if it had been busy; the next
  // advance delivers the overdue ticks merged.
  void stall(Milliseconds ms) { now_ += ms; }
  // A key-down event.
  void press(Integer key_code, Integer shift = 0);

  [[nodiscard]] Runtime& runtime() { return runtime_; }
  [[nodiscard]] bool ended() const { return runtime_.ended(); }
  [[nodiscard]] int exit_status() const { return runtime_.exit_status(); }

  // What the player would have seen and heard.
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

  Milliseconds now() override { return now_; }
  void show_message(const std::string& text) override;
  void beep() override { ++beeps_; }

 private:
  void after_event();

  Runtime runtime_{*this};
  Form* form_ = nullptr;
  Milliseconds now_ = 0;
  std::vector<std::string> messages_;
  int beeps_ = 0;
  int repaints_ = 0;
  std::unique_ptr<Renderer> renderer_;
};

}  // namespace platform
