// The browser's port: the canvas, the keyboard, the message box, the beep and the clock.
#include "platform/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "platform/core/runtime.h"
#include "platform/core/say.h"
#include "platform/core/tone.h"
#include "platform/driver/driver.h"
#include "platform/render/image.h"
#include "platform/render/message_box.h"
#include "platform/render/render.h"
#include "platform/web/board.h"
#include "platform/web/fetched.h"
#include "platform/web/font.h"
#include "platform/web/keys.h"
#include "platform/web/page_glyphs.h"

// The page's side (page.js). swivlet_box_next suspends the program until the page resumes
// it; the others return at once.
extern "C" {
int swivlet_page_fit_scale(int unit_width, int unit_height);
void swivlet_page_open(int width, int height);
void swivlet_present(const std::uint8_t* rgba, int width, int height);
int swivlet_keys_waiting();
int swivlet_take_key(char* code, int code_size, char* key, int key_size, double* arrival);
void swivlet_drop_keys();
void swivlet_page_run();
int swivlet_arrow_keys();
void swivlet_box_open(const std::uint8_t* rgba, int width, int height, int ok_left, int ok_top,
                      int ok_width, int ok_height, const char* text);
void swivlet_box_paint(const std::uint8_t* rgba, int width, int height);
int swivlet_box_next(char* code, int code_size, int* place);
void swivlet_box_close();
void swivlet_beep(double pitch_hz, double length_s, double fade_s, double level);
void swivlet_page_end(int status, const char* text);
void swivlet_say_board(const char* text);
}

namespace platform::web {

namespace {

// The pixels of a bitmap's view (rows packed) turned in place into the bytes a canvas takes:
// red, green, blue and alpha, opaque. The view's pixels are drawn whole again before the next
// frame, so the canvas needs no copy of its own (at scale 8 the window's is 4.5 MB, a box's
// more).
const std::uint8_t* canvas_bytes(const BitmapView& view) {
  const std::size_t count =
      static_cast<std::size_t>(view.width) * static_cast<std::size_t>(view.height);
  for (Pixel& pixel : std::span(view.pixels, count)) {
    // WebAssembly is little-endian: a pixel's lowest byte comes first in memory.
    const Pixel rgb = pixel;
    pixel = 0xFF000000U | (rgb & 0xFFU) << 16 | (rgb & 0xFF00U) | (rgb >> 16 & 0xFFU);
  }
  return reinterpret_cast<const std::uint8_t*>(view.pixels);
}

// What swivlet_box_next reports.
enum BoxInput {
  box_key_down = 1,
  pointer_pressed = 2,
  pointer_moved = 3,
  pointer_released = 4,
  box_key_up = 5,
};

// The box in the page: a layer over the canvas with the box's pixels, whose keys and
// pointer the page hands over until it closes.
class PageBox final : public BoxView {
 public:
  PageBox(FaceSource& faces, const std::string& text, int scale)
      : box_(faces, text, scale, true),  // no window manager draws a title bar in the page
        picture_(box_.picture()) {
    const Rect ok = box_.ok_button();
    const BitmapView view = picture_.view();
    swivlet_box_open(canvas_bytes(view), view.width, view.height, ok.x, ok.y, ok.w, ok.h,
                     text.c_str());
  }
  ~PageBox() override { swivlet_box_close(); }
  PageBox(const PageBox&) = delete;
  PageBox& operator=(const PageBox&) = delete;

  MessageBox* rules() override { return &box_; }

  std::optional<Input> next() override {
    using Kind = Input::Kind;
    std::array<char, 32> code{};
    std::array<int, 2> place{};
    switch (swivlet_box_next(code.data(), static_cast<int>(code.size()), place.data())) {
      case box_key_down:
        // place[0]: the press is an auto-repeat
        return Input{
            .kind = Kind::key_down, .key = virtual_key(code.data(), ""), .repeat = place[0] != 0};
      case box_key_up:
        return Input{.kind = Kind::key_up, .key = virtual_key(code.data(), "")};
      case pointer_pressed:
        return Input{.kind = Kind::pointer_pressed, .x = place[0], .y = place[1]};
      case pointer_moved:
        return Input{.kind = Kind::pointer_moved, .x = place[0], .y = place[1]};
      case pointer_released:
        return Input{.kind = Kind::pointer_released, .x = place[0], .y = place[1]};
      default:
        return Input{};
    }
  }

  bool paint() override {
    const BitmapView view = picture_.view();
    box_.draw(view);
    swivlet_box_paint(canvas_bytes(view), view.width, view.height);
    return true;
  }

 private:
  MessageBox box_;
  Bitmap picture_;
};

// The page's port: the canvas, the keys the page has queued, the box layer and Web Audio.
// The page's loop cannot block: its timers and its key events call step(), one turn of the
// driver, which says when to call it next.
class PagePort final : public Port {
 public:
  explicit PagePort(std::unique_ptr<Form> form) : form_(std::move(form)) {
    const Renderer unit(faces_, 1);
    unit_width_ = unit.window_width(*form_);
    unit_height_ = unit.window_height(*form_);
    renderer_.emplace(faces_, page_scale());
  }

  // Loads the form; the page then runs the loop (swivlet_page_run).
  void start() {
    renderer_->prepare(*form_);  // no font: end before the window appears
    driver_.load(*form_);
    if (ended()) return;
    say_board();
    swivlet_page_run();
  }

  // One turn of the loop; the time until the next (-1: none but a key), or -2 once the
  // program has ended. A tab in the background has its timers called only about once a
  // second; the runtime then delivers every tick that fell due meanwhile, so the score runs
  // down as it would in front.
  int step() {
    fit_to_page();  // before the keys: a box they open comes at the new scale
    driver_.step();
    if (ended()) return -2;
    return swivlet_keys_waiting() > 0 ? 0 : driver_.timeout();
  }

  // Once the program has ended, the page says so and offers a new game.
  bool ended() {
    if (!driver_.runtime().ended()) return false;
    const int status = driver_.runtime().exit_status();
    swivlet_page_end(status,
                     status == 0 ? "The game has ended." : "The game has ended with an error.");
    return true;
  }

  // The page's monotonic clock (performance.now()), in whole milliseconds.
  Milliseconds now() override {
    return static_cast<Milliseconds>(std::floor(emscripten_get_now()));
  }

  void wait(int /*timeout*/) override {}  // the page's timers call step() instead

  std::optional<Input> take() override {
    std::array<char, 32> code{};
    std::array<char, 32> key{};
    double arrived = 0;
    const int modifiers = swivlet_take_key(code.data(), static_cast<int>(code.size()), key.data(),
                                           static_cast<int>(key.size()), &arrived);
    if (modifiers < 0) return std::nullopt;
    // The layout the player has chosen, as it is at this key.
    Integer virtual_code = swivlet_arrow_keys() != 0 ? arrow_key(code.data()) : 0;
    if (virtual_code == 0) virtual_code = virtual_key(code.data(), key.data());
    return Input{
        .kind = Input::Kind::key_down,
        // The key's own time, so that the ticks due before it come first.
        .arrival = std::min(static_cast<Milliseconds>(std::floor(arrived)), now()),
        .key = virtual_code,
        .shift = shift_state((modifiers & 1) != 0, (modifiers & 2) != 0, (modifiers & 4) != 0)};
  }

  void open_window() override {
    frame_ = Bitmap(renderer_->window_width(*form_), renderer_->window_height(*form_));
    swivlet_page_open(frame_.width(), frame_.height());
  }

  void present() override {
    if (frame_.empty()) return;    // no window yet: a box while the form loads
    fetch_shown_pictures(*form_);  // pictures 2 to 4 come when first shown
    const BitmapView view = frame_.view();
    renderer_->draw(*form_, view);
    swivlet_present(canvas_bytes(view), view.width, view.height);
  }

  void beep() override {
    swivlet_beep(beep_tone.pitch_hz, beep_tone.length_s, beep_tone.fade_s, beep_tone.level);
  }

  std::unique_ptr<BoxView> open_box(const std::string& text) override {
    take_box_glyphs(text, renderer_->scale());  // the glyphs first: the box measures its text
    return std::make_unique<PageBox>(faces_, text, renderer_->scale());
  }

  // After a box: the keys typed while it was open go, and the viewport or the zoom may have
  // changed meanwhile.
  void drop_keys() override {
    swivlet_drop_keys();
    fit_to_page();
  }

  // Tells a screen reader the board after a key that changed it; ticks alone never do.
  void handled(const Input& input) override {
    if (input.kind == Input::Kind::key_down && !driver_.runtime().ended()) say_board();
  }

 private:
  std::unique_ptr<Form> form_;
  // The scale the page's viewport and zoom ask for.
  [[nodiscard]] int page_scale() const { return swivlet_page_fit_scale(unit_width_, unit_height_); }

  // When the viewport or the zoom asks for another scale, the window is drawn anew at it;
  // the game goes on as it was.
  void fit_to_page() {
    const int scale = page_scale();
    if (frame_.empty() || scale == renderer_->scale()) return;
    renderer_.emplace(faces_, scale);
    renderer_->prepare(*form_);
    frame_ = Bitmap(renderer_->window_width(*form_), renderer_->window_height(*form_));
    form_->invalidate();
  }

  void say_board() {
    std::string text = board_text(*form_);
    if (text == said_) return;
    said_ = std::move(text);
    swivlet_say_board(said_.c_str());
  }

  BakedFaces faces_;    // the glyphs the page fetches
  int unit_width_ = 0;  // the window's size at scale 1
  int unit_height_ = 0;
  std::optional<Renderer> renderer_;  // at the page's scale, made anew when it changes
  Driver driver_{*this};
  Bitmap frame_;      // the window's pixels, drawn whole for every frame
  std::string said_;  // the board as the screen-reader line last said it
};

// The page's game, between the calls of its timers.
std::unique_ptr<PagePort> page;  // the page calls in through swivlet_step

}  // namespace

void run_in_page(std::unique_ptr<Form> form) {
  page = std::make_unique<PagePort>(std::move(form));
  page->start();
}

void show_failure(const std::string& reason) {
  swivlet_page_end(1, reason.c_str());
}

}  // namespace platform::web

// Called by the page's timers and key events (page.js): one turn of the loop.
extern "C" EMSCRIPTEN_KEEPALIVE int swivlet_step() {
  using namespace platform;
  return run_or_say(
      [] { return web::page ? web::page->step() : -2; },
      [](const std::string& why) { web::show_failure("The game cannot run: " + why); }, -2);
}
