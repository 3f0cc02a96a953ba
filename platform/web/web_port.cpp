// The browser's port: the canvas, the keyboard, the message box, the beep and the clock.
#include "platform/web/web_port.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/platform_error.h"
#include "platform/core/runtime.h"
#include "platform/core/say.h"
#include "platform/core/tone.h"
#include "platform/driver/driver.h"
#include "platform/driver/playback.h"
#include "platform/render/image.h"
#include "platform/render/message_box.h"
#include "platform/render/render.h"
#include "platform/replay/replay.h"
#include "platform/replay/verdict.h"
#include "platform/web/board.h"
#include "platform/web/fetched.h"
#include "platform/web/font.h"
#include "platform/web/gamepad.h"
#include "platform/web/keys.h"
#include "platform/web/page_glyphs.h"
#include "platform/web/page_replays.h"

// The page's side (page.js). swivlet_box_next suspends the program until the page resumes
// it; the others return at once.
extern "C" {
int swivlet_page_fit_scale(int unit_width, int unit_height);
int swivlet_page_view();
void swivlet_page_box_room(int* size);
int swivlet_page_box_scale(int most);
void swivlet_page_open(int width, int height);
void swivlet_present(const std::uint8_t* rgba, int width, int height);
int swivlet_keys_waiting();
int swivlet_take_key(char* code, int code_size, char* key, int key_size, double* arrival);
void swivlet_drop_keys();
void swivlet_page_run();
int swivlet_arrow_keys();
void swivlet_box_open(const std::uint8_t* rgba, int width, int height, int ok_left, int ok_top,
                      int ok_width, int ok_height, const char* text);
void swivlet_box_paint(const std::uint8_t* rgba, int width, int height, int ok_left, int ok_top,
                       int ok_width, int ok_height);
int swivlet_box_next(char* code, int code_size, int* place);
void swivlet_box_close();
void swivlet_beep(double pitch_hz, double length_s, double fade_s, double level);
void swivlet_page_end(int status, const char* text);
void swivlet_say_board(const char* text);
void swivlet_sleep(int ms);
}

namespace platform::web {

namespace {

// The pixels as a canvas takes them: red, green, blue and alpha bytes, opaque, rows packed.
// (Valid until the next call.)
const std::uint8_t* canvas_bytes(const BitmapView& view) {
  static std::vector<std::uint8_t> bytes;
  bytes.resize(static_cast<std::size_t>(view.width) * static_cast<std::size_t>(view.height) * 4);
  std::uint8_t* to = bytes.data();
  for (int y = 0; y < view.height; ++y) {
    const Pixel* row = view.row(y);
    for (int x = 0; x < view.width; ++x, to += 4) {
      const Pixel pixel = row[x];
      to[0] = static_cast<std::uint8_t>(pixel >> 16);
      to[1] = static_cast<std::uint8_t>(pixel >> 8);
      to[2] = static_cast<std::uint8_t>(pixel);
      to[3] = 0xFF;
    }
  }
  return bytes.data();
}

// The largest scale the page has glyphs for (the build's).
constexpr int max_scale = SWIVLET_WEB_MAX_SCALE;

// What swivlet_box_next reports.
enum BoxInput {
  box_key_down = 1,
  pointer_pressed = 2,
  pointer_moved = 3,
  pointer_released = 4,
  box_key_up = 5,
  box_pad_button = 6,
  box_view_resized = 7,
};

// The room a box has in the page's view, in device pixels.
struct BoxRoom {
  int width = 0, height = 0;
};
BoxRoom box_room() {
  std::array<int, 2> size{};
  swivlet_page_box_room(size.data());
  return {size[0], size[1]};
}

// The box in the page: a layer over the canvas with the box's pixels, whose keys and
// pointer the page hands over until it closes. When the view changes size meanwhile,
// `resized` draws the window anew for it and tells the scale the box takes now.
class PageBox final : public BoxView {
 public:
  using Resized = std::function<int(const MessageBox&)>;
  PageBox(FaceSource& faces, const std::string& text, int scale, Resized resized)
      : box_(faces, text, scale, true),  // no window manager draws a title bar in the page
        picture_(box_.picture()),
        resized_(std::move(resized)) {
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
      case box_pad_button: {
        // A pad's button (place[0] its index, place[1] 1 down, 0 up): the bottom one is OK.
        const auto button = standard_button(place[0]);
        return Input{.kind = place[1] != 0 ? Kind::key_down : Kind::key_up,
                     .key = button ? PadMapper::box_key(*button) : Integer{0}};
      }
      case pointer_pressed:
        return Input{.kind = Kind::pointer_pressed, .x = place[0], .y = place[1]};
      case pointer_moved:
        return Input{.kind = Kind::pointer_moved, .x = place[0], .y = place[1]};
      case pointer_released:
        return Input{.kind = Kind::pointer_released, .x = place[0], .y = place[1]};
      case box_view_resized:
        // The box fitted to the new view, and drawn anew (the driver paints it).
        if (const int scale = resized_(box_); scale != box_.scale()) {
          box_.rescale(scale);
          picture_ = Bitmap(box_.width(), box_.height());
        }
        return Input{.kind = Kind::exposed};
      default:
        return Input{};
    }
  }

  bool paint() override {
    const BitmapView view = picture_.view();
    box_.draw(view);
    const Rect ok = box_.ok_button();
    swivlet_box_paint(canvas_bytes(view), view.width, view.height, ok.x, ok.y, ok.w, ok.h);
    return true;
  }

 private:
  MessageBox box_;
  Bitmap picture_;
  Resized resized_;
};

// The page's port: the canvas, the keys the page has queued, the box layer and Web Audio.
// The page's loop cannot block: its timers and its key events call step(), one turn of the
// driver, which says when to call it next.
class WebPort final : public Port {
 public:
  // `playback`: a replay played back in place of the player's keys.
  WebPort(std::unique_ptr<Form> form, GameReplays replays, std::optional<replay::Replay> playback)
      : form_(std::move(form)),
        replays_(std::move(replays)),
        playback_(std::move(playback)),
        playback_port_(playback_ ? std::make_unique<PlaybackPort>(*this, *playback_) : nullptr),
        driver_(playback_port_ ? static_cast<Port&>(*playback_port_) : *this) {
    const Renderer unit(faces_, 1);
    unit_width_ = unit.window_width(*form_);
    unit_height_ = unit.window_height(*form_);
    renderer_.emplace(faces_, page_scale());
    if (playback_port_) {
      playback_port_->follow(driver_.runtime());
    } else {
      recording_.version = replays_.version;
      recording_.layout = swivlet_arrow_keys() != 0 ? "arrows" : "keypad";
      driver_.record(&recording_);
    }
  }

  // Loads the form; the page then runs the loop (swivlet_page_run). Where the glyphs of the
  // page's scale cannot be had (offline, with only other scales' files kept), the window
  // starts at the nearest scale below, or else above, whose glyphs can; only a page that has
  // none at any scale ends, with the words of its own scale, before the window appears.
  void start() {
    const int wanted = renderer_->scale();
    if (!has_glyphs(wanted)) {
      refused_view_ = swivlet_page_view();
      for (int step = 1; step < max_scale; ++step) {
        const int other = step < wanted ? wanted - step : step + 1;  // below first, then above
        if (other > max_scale || !has_glyphs(other)) continue;
        renderer_.emplace(faces_, other);
        break;
      }
    }
    renderer_->prepare(*form_);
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
    if (swivlet_keys_waiting() > 0) return 0;
    int timeout = pads_.timeout(driver_.timeout(), now());
    // A replay's keys wake the loop as the player's would.
    if (const auto due = playback_port_ ? playback_port_->next_due() : std::nullopt) {
      const auto until = static_cast<int>(std::clamp<Milliseconds>(*due - now(), 0, 1 << 30));
      timeout = timeout < 0 ? until : std::min(timeout, until);
    }
    return timeout;
  }

  // Once the program has ended, the page says so and offers a new game; after a game of the
  // player's, its replay too.
  bool ended() {
    if (!driver_.runtime().ended()) return false;
    if (std::exchange(said_end_, true)) return true;
    const int status = driver_.runtime().exit_status();
    const Integer score = replays_.score(*form_);
    if (playback_port_) {
      swivlet_page_end(status, playback_ended(*playback_, playback_port_->replayed(), score,
                                              playback_port_->stopped())
                                   .c_str());
      return true;
    }
    swivlet_page_end(status,
                     status == 0 ? "The game has ended." : "The game has ended with an error.");
    offer_replay(recording_, score);
    return true;
  }

  // The page's monotonic clock (performance.now()), in whole milliseconds.
  Milliseconds now() override {
    return static_cast<Milliseconds>(std::floor(emscripten_get_now()));
  }

  // The page's timers call step() instead; only a replay's box waits here, for its time to
  // close (the program sleeps, the page runs on).
  void wait(int timeout) override { swivlet_sleep(timeout < 0 ? 250 : std::min(timeout, 250)); }

  std::optional<Input> take() override {
    std::array<char, 32> code{};
    std::array<char, 32> key{};
    double arrived = 0;
    const int modifiers = swivlet_take_key(code.data(), static_cast<int>(code.size()), key.data(),
                                           static_cast<int>(key.size()), &arrived);
    if (modifiers < 0) {
      // A pad's keys (gamepad.h) come as the keyboard's.
      const auto pad = pads_.take(now());
      if (!pad) return std::nullopt;
      return Input{.kind = Input::Kind::key_down,
                   .arrival = std::min(pad->arrival, now()),
                   .key = pad->code};
    }
    // The layout the player has chosen, as it is at this key.
    Integer virtual_code = swivlet_arrow_keys() != 0 ? arrow_key(code.data()) : 0;
    if (virtual_code == 0) virtual_code = virtual_key(code.data(), key.data());
    pads_.sent(virtual_code);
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

  // The box at the largest scale up to the window's at which it lies wholly in the view
  // (message_box.h), drawn anew at the scale that fits when the view changes size.
  std::unique_ptr<BoxView> open_box(const std::string& text) override {
    forget_failed_glyphs();  // a file the page could not have before may come now
    const int scale = box_scale(text);
    return std::make_unique<PageBox>(faces_, text, scale, [this, text](const MessageBox& box) {
      fit_to_page();
      present();
      return box_scale(text, &box);
    });
  }

  // After a box: the keys typed while it was open go, and the viewport or the zoom may have
  // changed meanwhile.
  void drop_keys() override {
    swivlet_drop_keys();
    pads_.forget_held();
    fit_to_page();
  }

  // Tells a screen reader the board after a key that changed it; ticks alone never do.
  void handled(const Input& input) override {
    if (input.kind == Input::Kind::key_down && !driver_.runtime().ended()) say_board();
  }

 private:
  std::unique_ptr<Form> form_;
  GameReplays replays_;
  std::optional<replay::Replay> playback_;
  std::unique_ptr<PlaybackPort> playback_port_;  // in front of this port, for a replay
  replay::Replay recording_;                     // the player's game
  bool said_end_ = false;
  // The scale the page's viewport and zoom ask for.
  [[nodiscard]] int page_scale() const { return swivlet_page_fit_scale(unit_width_, unit_height_); }

  // When the viewport or the zoom asks for another scale, the window is drawn anew at it;
  // the game goes on as it was. Where the new scale's labels' glyphs cannot be had, the
  // window keeps its scale, centred in the larger room, and the page tries again at the next
  // change. The box's glyphs are not waited for here: a box takes the scale that fits the
  // view, which need not be the window's, and one whose glyphs it can have (box_scale).
  void fit_to_page() {
    const int scale = page_scale();
    const int view = swivlet_page_view();  // seen at every step, at the scale it has too
    if (frame_.empty() || scale == renderer_->scale() || view == refused_view_) return;
    forget_failed_glyphs();
    if (!has_glyphs(scale)) {
      refused_view_ = view;
      return;
    }
    renderer_.emplace(faces_, scale);
    renderer_->prepare(*form_);
    frame_ = Bitmap(renderer_->window_width(*form_), renderer_->window_height(*form_));
    form_->invalidate();
  }

  // Whether the page has the glyphs the window's labels need at `scale`, fetching them when
  // it has not: the program waits meanwhile.
  [[nodiscard]] bool has_glyphs(int scale) {
    try {
      Renderer(faces_, scale).prepare(*form_);
    } catch (const PlatformError&) {
      return false;
    }
    return true;
  }

  // The scale of a box with this text in the view as it is now, its glyphs taken: laid out
  // (`laid`, or at the window's scale) to learn its size, which is k times its size at 1.
  // Where the box's file of that scale cannot be had (offline, the server gone), the box
  // takes the largest smaller scale whose file the page has, rather than end the game.
  int box_scale(const std::string& text, const MessageBox* laid = nullptr) {
    const int most = renderer_->scale();
    std::optional<MessageBox> measured;
    if (laid == nullptr) {
      // The glyphs first: the box measures its text, at 96 dpi, with faces that every box's
      // file holds: the file the page fetched ahead for the game's first box in this view
      // (the one the box then takes), or the largest below it that the page has.
      const int at = largest_box_glyphs(swivlet_page_box_scale(most));
      take_box_glyphs(text, at);
      laid = &measured.emplace(faces_, text, at, true);
    }
    const BoxRoom room = box_room();
    const int scale = largest_box_glyphs(MessageBox::fitting_scale(laid->width() / laid->scale(),
                                                                   laid->height() / laid->scale(),
                                                                   room.width, room.height, most));
    take_box_glyphs(text, scale);
    return scale;
  }

  // The largest scale up to `most` whose box file the page has; `most` where it has none.
  [[nodiscard]] static int largest_box_glyphs(int most) {
    for (int scale = most; scale >= 1; --scale) {
      if (has_box_glyphs(scale)) return scale;
    }
    return most;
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
  // The view (swivlet_page_view) whose scale's glyphs could not be had (0: none).
  int refused_view_ = 0;
  Driver driver_;
  Bitmap frame_;  // the window's pixels, drawn whole for every frame
  PagePads pads_;
  std::string said_;  // the board as the screen-reader line last said it
};

// The page's game, between the calls of its timers.
std::unique_ptr<WebPort> page;  // the page calls in through swivlet_step

}  // namespace

void run_in_page(std::unique_ptr<Form> form, GameReplays replays) {
  LinkedReplay linked = linked_replay(replays.version);
  if (linked.refused) return;
  page = std::make_unique<WebPort>(std::move(form), std::move(replays), std::move(linked.replay));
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
