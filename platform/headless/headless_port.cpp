// The headless backend.
#include "platform/headless/headless_port.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/platform_error.h"

namespace platform {

HeadlessPort::HeadlessPort(FaceSource& faces) : faces_(faces) {}
HeadlessPort::~HeadlessPort() = default;

void HeadlessPort::load(Form& form) {
  form_ = &form;
  driver_.load(form);
}

void HeadlessPort::advance(Milliseconds ms) {
  const Milliseconds target = now_ + ms;
  Runtime& runtime = driver_.runtime();
  // While a message box is open the loop delivers nothing: time only passes.
  while (!runtime.ended() && !runtime.modal()) {
    const auto wake = runtime.next_wake();
    if (!wake || *wake > target) break;
    now_ = std::max(now_, *wake);
    driver_.step();
  }
  now_ = std::max(now_, target);
}

void HeadlessPort::press(Integer key_code, Integer shift) {
  // While a message box is open the key is the box's, which lets it go.
  if (driver_.runtime().modal()) return;
  waiting_.push_back(
      {.kind = Input::Kind::key_down, .arrival = now_, .key = key_code, .shift = shift});
  driver_.step();
}

void HeadlessPort::close() {
  waiting_.push_back({.kind = Input::Kind::close, .arrival = now_});
  driver_.step();
}

std::optional<Input> HeadlessPort::take() {
  if (waiting_.empty()) return std::nullopt;
  const Input input = waiting_.front();
  waiting_.pop_front();
  return input;
}

void HeadlessPort::present() {
  ++repaints_;
  if (on_output) on_output("frame", {});
}

void HeadlessPort::beep() {
  ++beeps_;
  if (on_output) on_output("beep", {});
}

namespace {

// A box that is only recorded: it closes when the test's on_message returns.
class RecordedBox final : public BoxView {
 public:
  MessageBox* rules() override { return nullptr; }
  std::optional<Input> next() override { return Input{.kind = Input::Kind::close}; }
  bool paint() override { return true; }
};

}  // namespace

std::unique_ptr<BoxView> HeadlessPort::open_box(const std::string& text) {
  messages_.push_back(text);
  if (on_output) on_output("box", text);
  if (on_message) on_message(text);
  return std::make_unique<RecordedBox>();
}

Bitmap HeadlessPort::render(int scale) {
  if (form_ == nullptr) throw PlatformError("nothing to render: no form is loaded");
  if (!renderer_ || renderer_->scale() != scale)
    renderer_ = std::make_unique<Renderer>(faces_, scale);
  Bitmap window(renderer_->window_width(*form_), renderer_->window_height(*form_));
  renderer_->draw(*form_, window.view());
  return window;
}

std::uint32_t HeadlessPort::pixel(const Bitmap& bitmap, int x, int y) {
  if (x < 0 || y < 0 || x >= bitmap.width() || y >= bitmap.height()) {
    throw std::out_of_range("pixel " + std::to_string(x) + "," + std::to_string(y) +
                            " lies outside the window");
  }
  return bitmap.at(x, y) & 0xFFFFFFU;
}

}  // namespace platform
