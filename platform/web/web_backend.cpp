// The browser backend: the canvas, the keyboard, the message box, the beep and the clock.
#include "platform/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/image.h"
#include "platform/message_box.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/web/board.h"
#include "platform/web/fetched.h"
#include "platform/web/keys.h"

// The page's side (page.js). swivlet_wait and swivlet_box_next suspend the program until the
// page resumes it; the others return at once.
extern "C" {
int swivlet_page_fit_scale(int unit_width, int unit_height);
void swivlet_page_open(int width, int height);
void swivlet_present(const platform::Pixel* pixels, int width, int height, int pitch);
int swivlet_keys_waiting();
int swivlet_take_key(char* code, int code_size, char* key, int key_size, double* arrival);
void swivlet_drop_keys();
int swivlet_arrow_keys();
void swivlet_wait(int timeout_ms);
void swivlet_box_open(const platform::Pixel* pixels, int width, int height, int pitch, int ok_left,
                      int ok_top, int ok_width, int ok_height, const char* text);
void swivlet_box_paint(const platform::Pixel* pixels, int width, int height, int pitch);
int swivlet_box_next(char* code, int code_size, int* place);
void swivlet_box_close();
void swivlet_beep();
void swivlet_page_end(int status, const char* text);
void swivlet_say_board(const char* text);
}

namespace platform::web {

namespace {

// What swivlet_box_next reports.
enum BoxInput {
  box_key_down = 1,
  pointer_pressed = 2,
  pointer_moved = 3,
  pointer_released = 4,
  box_key_up = 5,
};

class PageBackend final : public Backend {
 public:
  explicit PageBackend(Form& form) : form_(form) {
    const Renderer unit(1);
    unit_width_ = unit.window_width(form);
    unit_height_ = unit.window_height(form);
    renderer_.emplace(page_scale());
  }

  int run() {
    renderer_->prepare(form_);  // no font: end before the window appears
    runtime_.load(form_);
    if (!runtime_.ended()) {
      frame_ = Bitmap(renderer_->window_width(form_), renderer_->window_height(form_));
      swivlet_page_open(frame_.width(), frame_.height());
      (void)form_.take_repaint();  // the first frame shows everything
      present();
      say_board();
    }
    // The desktop's loop, with the page's event loop underneath: sleep until the next tick
    // that cannot wait or a key, hand the keys over, deliver the due ticks, draw what
    // changed. A tab in the background wakes only about once a second; the runtime then
    // delivers every tick that fell due meanwhile, so the score runs down as it would in
    // front.
    while (!runtime_.ended()) {
      wait();
      fit_to_page();  // before the keys: a box they open comes at the new scale
      handle_keys();
      if (!runtime_.ended()) runtime_.run_due_timers();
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
    const auto wake = runtime_.next_wake();
    int timeout = -1;
    if (wake) timeout = static_cast<int>(std::clamp<Milliseconds>(*wake - now(), 0, INT_MAX));
    if (timeout == 0) return;
    swivlet_wait(timeout);
  }

  void handle_keys() {
    std::array<char, 32> code{};
    std::array<char, 32> key{};
    while (!runtime_.ended()) {
      double arrived = 0;
      const int modifiers = swivlet_take_key(code.data(), static_cast<int>(code.size()), key.data(),
                                             static_cast<int>(key.size()), &arrived);
      if (modifiers < 0) return;
      // The key's own time, so that the ticks due before it come first.
      const Milliseconds arrival = std::min(static_cast<Milliseconds>(std::floor(arrived)), now());
      // The layout the player has chosen, as it is at this key.
      Integer virtual_code = swivlet_arrow_keys() != 0 ? arrow_key(code.data()) : 0;
      if (virtual_code == 0) virtual_code = virtual_key(code.data(), key.data());
      if (virtual_code == 0) {
        runtime_.event_arrived(arrival);  // input all the same: the timers wake up
        continue;
      }
      runtime_.key_down(
          virtual_code,
          shift_state((modifiers & 1) != 0, (modifiers & 2) != 0, (modifiers & 4) != 0), arrival);
      if (!runtime_.ended()) say_board();
    }
  }

  // The scale the page's viewport and zoom ask for.
  int page_scale() const { return swivlet_page_fit_scale(unit_width_, unit_height_); }

  // When the viewport or the zoom asks for another scale, the window is drawn anew at it;
  // the game goes on as it was.
  void fit_to_page() {
    const int scale = page_scale();
    if (frame_.empty() || scale == renderer_->scale()) return;
    renderer_.emplace(scale);
    renderer_->prepare(form_);
    frame_ = Bitmap(renderer_->window_width(form_), renderer_->window_height(form_));
    form_.invalidate();
  }

  // Tells a screen reader the board after a key that changed it; ticks alone never do.
  void say_board() {
    std::string text = board_text(form_);
    if (text == said_) return;
    said_ = std::move(text);
    swivlet_say_board(said_.c_str());
  }

  void present();

  Form& form_;
  int unit_width_ = 0;  // the window's size at scale 1
  int unit_height_ = 0;
  std::optional<Renderer> renderer_;  // at the page's scale, made anew when it changes
  Runtime runtime_{*this};
  Bitmap frame_;      // the window's pixels, drawn whole for every frame
  std::string said_;  // the board as the screen-reader line last said it
};

void PageBackend::present() {
  if (frame_.empty()) return;   // no window yet: a box while the form loads
  fetch_shown_pictures(form_);  // pictures 2 to 4 come when first shown
  const BitmapView view = frame_.view();
  renderer_->draw(form_, view);
  swivlet_present(view.pixels, view.width, view.height, view.pitch);
}

void PageBackend::show_message(const std::string& text) {
  // The box stands over the window as the handlers have left it so far: the ticks before
  // the one that opens it may have changed the window in the same turn of the loop.
  if (form_.take_repaint()) present();
  // No window manager draws a title bar in the page: the box draws its own. It is drawn at
  // the scale the window is drawn at now, and the page shows it at the window's size.
  MessageBox box(text, renderer_->scale(), true);
  Bitmap picture = box.picture();
  const Rect ok = box.ok_button();
  swivlet_box_open(picture.view().pixels, picture.width(), picture.height(), picture.view().pitch,
                   ok.x, ok.y, ok.w, ok.h, text.c_str());
  // The box's own loop: the page hands over its keys and the pointer's button until the box
  // closes. Nothing else runs meanwhile: no tick, and no key reaches the game.
  std::array<char, 32> code{};
  std::array<int, 2> place{};
  for (bool open = true; open;) {
    bool changed = false;
    switch (swivlet_box_next(code.data(), static_cast<int>(code.size()), place.data())) {
      case box_key_down:
        box.key_down(box_key(code.data()), place[0] != 0);  // place[0]: a repeat
        break;
      case box_key_up:
        open = !box.key_up(box_key(code.data()));
        break;
      case pointer_pressed:
        changed = box.pointer_pressed(place[0], place[1]);
        break;
      case pointer_moved:
        changed = box.pointer_moved(place[0], place[1]);
        break;
      case pointer_released:
        open = !box.pointer_released(place[0], place[1]);
        changed = open;
        break;
      default:
        break;
    }
    if (open && changed) {
      box.draw(picture.view());
      swivlet_box_paint(picture.view().pixels, picture.width(), picture.height(),
                        picture.view().pitch);
    }
  }
  swivlet_box_close();
  // Keys typed while the box was open are not meant for the game.
  swivlet_drop_keys();
  fit_to_page();  // the viewport or the zoom may have changed while the box was open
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
