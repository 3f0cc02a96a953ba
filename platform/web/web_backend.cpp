// The browser backend: the canvas, the keyboard, the message box, the beep and the clock.
#include "platform/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>

#include "platform/image.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/web/keys.h"

// The page's side (page.js). swivlet_wait and swivlet_show_box suspend the program until the
// page resumes it; the others return at once.
extern "C" {
int swivlet_page_scale();
void swivlet_page_open(int width, int height);
void swivlet_present(const std::uint32_t* pixels, int width, int height, int pitch);
int swivlet_keys_waiting();
int swivlet_take_key(char* code, int code_size, char* key, int key_size, double* arrival);
void swivlet_drop_keys();
void swivlet_wait(int timeout_ms);
void swivlet_show_box(const std::uint32_t* pixels, int width, int height, int pitch, int ok_left,
                      int ok_top, int ok_width, int ok_height, const char* text);
void swivlet_beep();
void swivlet_page_end(int status, const char* text);
}

namespace platform::web {

namespace {

class PageBackend final : public Backend {
 public:
  explicit PageBackend(Form& form) : form_(form), renderer_(swivlet_page_scale()) {}

  int run() {
    renderer_.prepare(form_);  // no font: end before the window appears
    runtime_.load(form_);
    if (!runtime_.ended()) {
      frame_ = Bitmap(renderer_.window_width(form_), renderer_.window_height(form_));
      swivlet_page_open(frame_.width(), frame_.height());
      (void)form_.take_repaint();  // the first frame shows everything
      present();
    }
    // The loop the desktop runs, with the page's event loop underneath: sleep until the
    // next due tick or a key, handle the keys, deliver the due ticks, draw what changed.
    while (!runtime_.ended()) {
      wait();
      handle_keys();
      runtime_.run_due_timers();
      if (form_.take_repaint()) present();
    }
    swivlet_page_end(runtime_.exit_status(), runtime_.exit_status() == 0
                                                 ? "The game has ended."
                                                 : "The game has ended with an error.");
    return runtime_.exit_status();
  }

  // The page's monotonic clock (performance.now()), in whole milliseconds.
  Milliseconds now() override {
    return static_cast<Milliseconds>(std::floor(emscripten_get_now()));
  }

  void show_message(const std::string& text) override;

  void beep() override { swivlet_beep(); }

 private:
  void wait() {
    if (swivlet_keys_waiting() > 0) return;
    const auto due = runtime_.next_due();
    int timeout = -1;
    if (due) timeout = static_cast<int>(std::clamp<Milliseconds>(*due - now(), 0, INT_MAX));
    if (timeout == 0) return;
    swivlet_wait(timeout);
  }

  void handle_keys() {
    std::array<char, 32> code{};
    std::array<char, 32> key{};
    while (!runtime_.ended()) {
      double arrival = 0;
      const int modifiers =
          swivlet_take_key(code.data(), code.size(), key.data(), key.size(), &arrival);
      if (modifiers < 0) return;
      const Integer virtual_code = virtual_key(code.data(), key.data());
      if (virtual_code != 0) {
        runtime_.key_down(virtual_code, shift_state((modifiers & 1) != 0, (modifiers & 2) != 0,
                                                    (modifiers & 4) != 0));
      }
    }
  }

  void present();

  Form& form_;
  Renderer renderer_;
  Runtime runtime_{*this};
  Bitmap frame_;  // the window's pixels, drawn whole for every frame
};

void PageBackend::present() {
  if (frame_.empty()) return;  // no window yet: a box while the form loads
  const BitmapView view = frame_.view();
  renderer_.draw(form_, view);
  swivlet_present(view.pixels, view.width, view.height, view.pitch);
}

void PageBackend::show_message(const std::string& text) {
  // The box stands over the window as the handlers have left it so far: the ticks before
  // the one that opens it may have changed the window in the same turn of the loop.
  if (form_.take_repaint()) present();
  // TODO(web): the runtime's own box.
  const std::array<std::uint32_t, 4> pixels{};
  swivlet_show_box(pixels.data(), 2, 2, 8, 0, 0, 2, 2, text.c_str());
  // Keys typed while the box was open are not meant for the game.
  swivlet_drop_keys();
}

}  // namespace

int run_in_page(Form& form) {
  PageBackend backend(form);
  return backend.run();
}

void show_failure(const std::string& reason) {
  swivlet_page_end(1, reason.c_str());
}

}  // namespace platform::web
