// The headless backend.
#include "platform/headless/headless.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/platform_error.h"

namespace platform {

Headless::Headless() = default;
Headless::~Headless() = default;

void Headless::load(Form& form) {
  form_ = &form;
  runtime_.load(form);
  after_event();
}

void Headless::advance(Milliseconds ms) {
  const Milliseconds target = now_ + ms;
  // While a message box is open the loop delivers nothing: time only passes.
  while (!runtime_.ended() && !runtime_.modal()) {
    const auto wake = runtime_.next_wake();
    if (!wake || *wake > target) break;
    now_ = std::max(now_, *wake);
    runtime_.run_due_timers(now_);
    after_event();
  }
  now_ = std::max(now_, target);
}

void Headless::press(Integer key_code, Integer shift) {
  runtime_.key_down(key_code, shift, now_);
  after_event();
}

void Headless::after_event() {
  if (form_ != nullptr && form_->take_repaint()) {
    ++repaints_;
    if (on_output) on_output("frame", {});
  }
}

void Headless::beep() {
  ++beeps_;
  if (on_output) on_output("beep", {});
}

void Headless::show_message(const std::string& text) {
  messages_.push_back(text);
  if (on_output) on_output("box", text);
  if (on_message) on_message(text);
}

SurfacePtr Headless::render(int scale) {
  if (form_ == nullptr) throw PlatformError("nothing to render: no form is loaded");
  if (!renderer_ || renderer_->scale() != scale) renderer_ = std::make_unique<Renderer>(scale);
  SurfacePtr surface{SDL_CreateRGBSurfaceWithFormat(0, renderer_->window_width(*form_),
                                                    renderer_->window_height(*form_), 32,
                                                    SDL_PIXELFORMAT_ARGB8888)};
  if (!surface) throw PlatformError(std::string("cannot make a surface: ") + SDL_GetError());
  renderer_->draw(*form_, surface.get());
  return surface;
}

std::uint32_t Headless::pixel(const SDL_Surface* surface, int x, int y) {
  if (x < 0 || y < 0 || x >= surface->w || y >= surface->h) {
    throw std::out_of_range("pixel " + std::to_string(x) + "," + std::to_string(y) +
                            " lies outside the window");
  }
  const auto* row = static_cast<const std::uint8_t*>(surface->pixels) +
                    static_cast<std::ptrdiff_t>(y) * surface->pitch;
  std::uint32_t value = 0;
  std::memcpy(&value, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof value);
  return value & 0xFFFFFFU;
}

bool Headless::save_png(const SDL_Surface* surface, const std::string& path) {
  return IMG_SavePNG(const_cast<SDL_Surface*>(surface), path.c_str()) == 0;
}

}  // namespace platform
