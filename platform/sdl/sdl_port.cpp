// The real backend: window, event loop, keys, message boxes and the beep on SDL.
#include "platform/sdl/sdl_port.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <unistd.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/platform_error.h"
#include "platform/core/runtime.h"
#include "platform/driver/playback.h"
#include "platform/fontconfig/faces.h"
#include "platform/render/decode.h"
#include "platform/render/image.h"
#include "platform/render/message_box.h"
#include "platform/render/render.h"
#include "platform/sdl/beep.h"
#include "platform/sdl/box_window.h"
#include "platform/sdl/display.h"
#include "platform/sdl/gamepad.h"
#include "platform/sdl/handles.h"
#include "platform/sdl/keys.h"
#include "platform/sdl/note_window.h"
#include "platform/sdl/process.h"
#include "platform/sdl/visual.h"
#include "platform/sdl/window_picture.h"

namespace platform {

namespace {

constexpr const char* title = "Swivlet";

// The one line the game says when something ends it from outside the event loop (a display
// that never answers, a display that has gone), kept ready so that a signal handler can write
// it as it is.
class LastWords {
 public:
  static void set(const std::string& message) {
    const std::string line = one_line(message);
    length_ = 0;  // no half-written line if the signal comes now
    line.copy(text_.data(), std::min(line.size(), text_.size()));
    length_ = std::min(line.size(), text_.size());
  }
  // Async-signal-safe.
  [[noreturn]] static void say_and_end() {
    (void)!write(STDERR_FILENO, text_.data(), length_);
    _exit(1);
  }

 private:
  static inline std::array<char, 512> text_{};
  static inline volatile std::size_t length_ = 0;
};

extern "C" void end_startup(int /*signal*/) {
  LastWords::say_and_end();
}

// Start-up is bounded: an X server, or anything posing as one, that takes the connection and
// never answers would hold SDL's video start-up for ever. Without a window within this time
// the game says what it was waiting for and ends.
class StartupLimit {
 public:
  static constexpr unsigned seconds = 10;

  explicit StartupLimit(const std::string& waiting_for) {
    expect(waiting_for);
    struct sigaction action {};
    action.sa_handler = end_startup;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &previous_);
    alarm(seconds);
  }
  ~StartupLimit() { done(); }
  StartupLimit(const StartupLimit&) = delete;
  StartupLimit& operator=(const StartupLimit&) = delete;

  // What the line says if the time runs out now.
  static void expect(const std::string& waiting_for) {
    LastWords::set(waiting_for + " (nothing within " + std::to_string(seconds) + " s)");
  }
  void done() {
    if (std::exchange(armed_, false)) {
      alarm(0);
      sigaction(SIGALRM, &previous_, nullptr);
    }
  }

 private:
  struct sigaction previous_ {};
  bool armed_ = true;
};

// Xlib's own handler for a lost connection writes three lines and exits; the game says one.
extern "C" int on_display_lost(Display* /*display*/) {
  LastWords::set("the display " + display_name() + " has gone away");
  LastWords::say_and_end();
}

// The game's own window, for the X error handler: 0 until it is made.
std::atomic<unsigned long> game_window{0};

// An error the X server reports for a request, which SDL, the box or the game made a moment
// before. Most leave the game as it was; the handler ends the game (one line, the error status)
// only for an error that means its own window or the connection can no longer be used
// (x_error_ends_game). The X library's own handler would end it on every error, in five lines.
extern "C" int on_request_error(Display* display, XErrorEvent* error) {
  if (!x_error_ends_game(error->error_code, error->request_code, error->resourceid,
                         game_window.load())) {
    return 0;
  }
  std::array<char, 160> text{};
  XGetErrorText(display, error->error_code, text.data(), static_cast<int>(text.size()));
  LastWords::set(std::string("X error: ") + text.data() + " (request " +
                 std::to_string(error->request_code) + ")");
  LastWords::say_and_end();
}

// SDL's video subsystem, started and stopped with this object.
class Video {
 public:
  Video() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A borderless window wants no decorations: libdecor would only look for its plugins
    // (and say on stderr that it found none).
    SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
    // Set before SDL starts: SDL chains to the handler it found, and puts it back before it
    // closes its connections, whose last errors only come to light then.
    XSetErrorHandler(on_request_error);
    // Where no Wayland display can be reached, libwayland would say so on stderr as SDL
    // passes it on its way through the drivers: SDL then tries its other drivers in its own
    // order without it, down to the invisible one, which the check below turns into the
    // game's own line.
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    if ((requested == nullptr || *requested == '\0') && !wayland_reachable()) {
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm,offscreen");
    }
    errno = 0;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      const int error = errno;
      if (error == EMFILE || error == ENFILE) {
        throw PlatformError("too many open files: cannot connect to the display " + display_name());
      }
      throw PlatformError("cannot open the display " + display_name() + ": " + SDL_GetError());
    }
    // Without a display SDL falls back to an invisible driver; that is no window at all,
    // unless a test asked for such a driver on purpose.
    const std::string driver = SDL_GetCurrentVideoDriver();
    if ((driver == "offscreen" || driver == "dummy") &&
        (requested == nullptr || driver != requested)) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      const char* display = std::getenv("DISPLAY");
      throw PlatformError(display == nullptr || *display == '\0'
                              ? "no display: DISPLAY is not set"
                              : "cannot open the display " + display_name());
    }
    x11_ = driver == "x11";
    if (x11_) {
      XSetIOErrorHandler(on_display_lost);
      // The window surface without OpenGL behind it: a third of the start-up time and an
      // eighth of the memory for a picture this small. SDL's other drivers (Wayland) make
      // no window surface at all without it, so they keep it.
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    driver_ = driver;
  }
  ~Video() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;

  [[nodiscard]] bool x11() const { return x11_; }
  [[nodiscard]] const std::string& driver() const { return driver_; }

 private:
  bool x11_ = false;
  std::string driver_;
};

// The desktop's port: SDL's window, event queue, box window and beep under the driver.
class SdlPort final : public Port {
 public:
  SdlPort(FontconfigFaces& faces, Form& form, const WindowOptions& options,
          WindowObserver* observer, StartupLimit& startup)
      : faces_(faces),
        form_(form),
        observer_(observer),
        startup_(startup),
        keys_(options.keys),
        pads_(options.gamepads),
        renderer_(faces,
                  fitting_scale(faces, form, video_.x11() ? read_desktop() : 1, options.zoom)),
        playback_(options.playback != nullptr
                      ? std::make_unique<PlaybackPort>(*this, *options.playback)
                      : nullptr),
        driver_(playback_ ? static_cast<Port&>(*playback_) : *this) {
    if (playback_) playback_->follow(driver_.runtime());
    driver_.record(options.record);
  }
  // Errors about the window after it has gone (SDL's last requests come to light when it
  // closes its connection) are no longer the game's.
  ~SdlPort() override { game_window = 0; }
  SdlPort(const SdlPort&) = delete;
  SdlPort& operator=(const SdlPort&) = delete;

  int run() {
    StartupLimit::expect("the font configuration does not load");
    // No font: end before any window appears.
    renderer_.prepare(form_);
    // A box's faces are read and opened now too: a lookup once the game runs would be under
    // no time limit, and a file read then may have gone. Where one cannot be, the boxes draw
    // with the labels' face, open already.
    if (const std::vector<Font> labels = Renderer::fonts(form_); !labels.empty()) {
      faces_.stand_in(labels.front());
    }
    for (const std::string& why : faces_.keep(MessageBox::fonts())) {
      say("the boxes draw with the labels' face: " + why);
    }
    StartupLimit::expect("the display " + display_name() + " does not answer");
    return driver_.run(form_);
  }

  // The monotonic clock itself: the loop reads it several times a tick.
  Milliseconds now() override {
    using namespace std::chrono;
    return static_cast<Milliseconds>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }

  // Sleeps in SDL's own wait (a poll on the X connection that other threads can interrupt)
  // until the next event or the time to run the timers (or to take the Num Lock note away).
  void wait(int timeout) override {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, note_.timeout(pads_.timeout(timeout, now()), now())) != 0) {
      waiting_ = event;
    }
    note_.tick(now());
    if (observer_ != nullptr) observer_->woke();
  }

  std::optional<Input> take() override {
    SDL_Event event;
    while (true) {
      // A pad's keys (platform/sdl/gamepad.h) come as the keyboard's.
      if (const auto pad = pads_.take(now())) {
        return Input{.kind = Input::Kind::key_down, .arrival = pad->arrival, .key = pad->code};
      }
      if (waiting_) {
        event = *std::exchange(waiting_, std::nullopt);
      } else if (SDL_PollEvent(&event) == 0) {
        return std::nullopt;
      }
      if (event.type == SDL_SYSWMEVENT) {
        saw_x_event(event);
      } else if (!note_.take(event) && !pads_.handle(event, arrival(event))) {
        break;
      }
    }
    if (observer_ != nullptr) observer_->event_arrived(event);
    Input input{.arrival = arrival(event)};
    switch (event.type) {
      case SDL_QUIT:
        input.kind = Input::Kind::close;
        break;
      case SDL_KEYDOWN:
        input.kind = Input::Kind::key_down;
        // The layout the player chose: in the arrow layout its keys stand in for the keypad's.
        input.key = keys_ == KeyLayout::arrows ? arrow_key(event.key.keysym.scancode) : 0;
        if (input.key == 0) {
          const Uint16 modifiers = num_lock_.modifiers(event.key.keysym.mod);
          input.key = virtual_key(event.key.keysym.scancode, modifiers);
          // In the arrow layout the arrows play: a keypad without Num Lock needs no word.
          if (keys_ == KeyLayout::keypad) {
            note_.key_down(window_.get(), event.key.keysym.scancode, modifiers, input.arrival);
          }
        }
        input.shift = shift_state(event.key.keysym.mod);
        pads_.sent(input.key);
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
          input.kind = Input::Kind::close;
        } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                   event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          input.kind = Input::Kind::exposed;
        }
        break;
      default:
        break;
    }
    return input;
  }

  void open_window() override {
    const int width = renderer_.window_width(form_);
    const int height = renderer_.window_height(form_);
    window_.reset(SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                   height, SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN));
    if (!window_) throw PlatformError(std::string("cannot create the window: ") + SDL_GetError());
    set_icon();
    choose_drawing();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_.get(), &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
      game_window = info.info.x11.window;
      // The X events themselves, for the Num Lock each key was pressed with.
      x_display_ = info.info.x11.display;
      num_lock_.set_mask(num_lock_mask(x_display_));
      SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
    // Under a window manager SDL waits until the manager has mapped the window: a manager
    // that is stopped or overloaded, not the display, is then what the start waits for.
    StartupLimit::expect("the window manager does not map the window on the display " +
                         display_name());
    SDL_ShowWindow(window_.get());
    StartupLimit::expect("the display " + display_name() + " does not answer");
    shown_ = true;
  }

  void present() override {
    if (!window_) return;  // a box while the form loads
    // At the size the window has now: a window manager may give it another.
    int width = 0, height = 0;
    SDL_GetWindowSize(window_.get(), &width, &height);
    canvas_->resize(width, height);
    const bool painted =
        canvas_->paint([this](const BitmapView& pixels) { picture_.draw(form_, pixels); });
    if (painted && observer_ != nullptr) observer_->presented();
    // The first frame is on the screen: the window is up, and start-up is over.
    if (std::exchange(shown_, false)) {
      if (observer_ != nullptr) observer_->shown(window_.get());
      startup_.done();
      pads_.start();  // after the first frame, which they do not hold up
    }
  }

  void beep() override {
    if (observer_ != nullptr) observer_->beeped();
    beeper_.beep();
  }

  // The runtime's own box, in a dialog window over the game's at the scale the board shows.
  std::unique_ptr<BoxView> open_box(const std::string& text) override {
    note_.hide();  // the box has the player's eyes, and the keypad does nothing meanwhile
    return open_box_window(faces_, window_.get(), text, picture_.scale());
  }

  void drop_keys() override {
    if (!window_) return;
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
    num_lock_.forget();
    pads_.forget_held();
    take_focus(window_.get());
  }

 private:
  void set_icon() {
    const Picture icon = form_.Icon();
    if (icon.empty()) return;
    Bitmap pixels;
    try {
      pixels = decode_picture(icon.file());
    } catch (const PlatformError&) {
      return;  // a window without its icon is still the game
    }
    const BitmapView view = pixels.view();
    const SurfacePtr surface{SDL_CreateRGBSurfaceWithFormatFrom(
        view.pixels, view.width, view.height, 32, view.pitch, SDL_PIXELFORMAT_ARGB8888)};
    if (surface) SDL_SetWindowIcon(window_.get(), surface.get());
  }

  // A window nothing can be drawn on ends the game, rather than stay blank.
  void choose_drawing() {
    canvas_.emplace(window_.get(), renderer_.window_width(form_), renderer_.window_height(form_));
    if (!canvas_->usable()) {
      throw PlatformError("cannot draw on the window (SDL's " + video_.driver() +
                          " video driver): " + canvas_->why_not());
    }
  }

  // An X event as SDL reports it, ahead of SDL's own events for it.
  void saw_x_event(const SDL_Event& event) {
    if (event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11) return;
    const XEvent& raw = event.syswm.msg->msg.x11.event;
    num_lock_.saw(raw);
    // A new keyboard map may lock Num Lock with another modifier.
    if (raw.type == MappingNotify && x_display_ != nullptr) {
      num_lock_.set_mask(num_lock_mask(x_display_));
    }
  }

  // When an event arrived on the loop's clock: SDL stamps each event with its own clock when
  // it queues it, which may be a while before the loop takes it.
  [[nodiscard]] Milliseconds arrival(const SDL_Event& event) {
    const Milliseconds taken = now();
    const auto age = static_cast<Milliseconds>(SDL_GetTicks() - event.common.timestamp);
    return age > 0 && age < taken ? taken - age : taken;
  }

  // What the game takes from the X desktop before its window is made: the scale, and a
  // visual it can draw on.
  static int read_desktop() {
    struct Closer {
      void operator()(Display* display) const { XCloseDisplay(display); }
    };
    const std::unique_ptr<Display, Closer> display{XOpenDisplay(nullptr)};
    if (!display) return 1;
    choose_true_colour_visual(display.get());
    return desktop_scale(display.get());
  }

  // The scale the player asked for with --scale (the desktop's scale times the zoom) or, by
  // default, the larger of the desktop's scale and the one that gives the window its share
  // of the screen's width; either way at most the largest at which the window still fits on
  // the screen.
  static int fitting_scale(FaceSource& faces, const Form& form, int desktop,
                           std::optional<int> zoom) {
    SDL_Rect screen{};
    const bool known = SDL_GetDisplayBounds(0, &screen) == 0;
    int wanted = desktop;
    if (zoom) {
      wanted = std::min(desktop, max_scale / std::max(*zoom, 1)) * std::max(*zoom, 1);
    } else if (known) {
      wanted = std::max(desktop, screen_share_scale(screen.w));
    }
    if (wanted <= 1) return wanted;
    if (!known) return 1;  // no telling what fits
    const Renderer unit(faces, 1);
    const int fits = std::max(
        1, std::min(screen.w / unit.window_width(form), screen.h / unit.window_height(form)));
    if (wanted <= fits) return wanted;
    // The screen's share is a rough size: cut to the screen without a word. A scale the
    // player or the desktop's setting asked for is cut with one.
    if (!zoom && desktop <= fits) return fits;
    const int asked = zoom ? wanted : desktop;
    const char* asks = !zoom          ? "the desktop's Xft.dpi asks"
                       : desktop <= 1 ? "--scale asks"
                                      : "the desktop's Xft.dpi and --scale ask";
    say(std::string(asks) + " for " + std::to_string(asked) + " times the size, and the " +
        std::to_string(screen.w) + "x" + std::to_string(screen.h) + " screen holds " +
        std::to_string(fits) + ": using " + std::to_string(fits));
    return fits;
  }

  FontconfigFaces& faces_;
  Form& form_;
  WindowObserver* observer_;
  StartupLimit& startup_;
  Video video_;
  KeyLayout keys_;
  Gamepads pads_;  // after the video, which must outlast it
  Renderer renderer_;
  WindowPicture picture_{faces_, renderer_};
  std::unique_ptr<PlaybackPort> playback_;  // in front of this port, for --replay
  Driver driver_;
  WindowPtr window_;
  std::optional<WindowCanvas> canvas_;  // once the window is made
  std::optional<SDL_Event> waiting_;    // the event that ended the wait, not yet taken
  Display* x_display_ = nullptr;        // SDL's connection, on X11
  NumLockAtKeys num_lock_{0};
  bool shown_ = false;  // the window is shown and waits for its first frame
  Beeper beeper_;
  NumLockNote note_{faces_, renderer_.scale()};  // its window goes before the game's
};

}  // namespace

// The X error policy, first row that fits:
//
//   request or error                     the game  why
//   -----------------------------------  --------  -------------------------------------------
//   SetInputFocus, any error             goes on   a refused focus: the window is mapped but
//                                                  not yet viewable (a window manager maps its
//                                                  frame a moment later), or has gone; the
//                                                  window manager gives the focus, or the
//                                                  game asks again once the window shows
//   ChangeProperty, GetProperty,         goes on   a refused property: a property of a window
//   DeleteProperty, RotateProperties                that has gone (a window manager's check
//                                                  window, a drag-and-drop source) or one the
//                                                  server has no room for; the game needs none
//                                                  to be played
//   BadRequest, BadLength,               ends      the server and the game no longer speak the
//   BadImplementation, BadIDChoice                 same protocol: the connection is unusable
//   BadWindow, BadDrawable on the        ends      the window is gone: nothing can be shown
//   game's window
//   any other                            goes on   about a window that is not the game's: a box
//                                                  that has just closed (SDL wakes its loop by
//                                                  an event sent to it), another client's window
//                                                  that has gone (a drag-and-drop source); or
//                                                  an error whose resource the server does not
//                                                  name, after which the window is still there
//
// A lost connection is not an error of a request: on_display_lost ends the game at once.
bool x_error_ends_game(int error_code, int request_code, unsigned long resource,
                       unsigned long window) {
  switch (request_code) {
    case X_SetInputFocus:
    case X_ChangeProperty:
    case X_GetProperty:
    case X_DeleteProperty:
    case X_RotateProperties:
      return false;
    default:
      break;
  }
  switch (error_code) {
    case BadRequest:
    case BadLength:
    case BadImplementation:
    case BadIDChoice:
      return true;
    case BadWindow:
    case BadDrawable:
      return window != 0 && resource == window;
    default:
      return false;
  }
}

int run_in_window(Form& form, const WindowOptions& options, WindowObserver* observer) {
  // The process first (process.cpp), then, in this order: the time limit on start-up, the
  // font lookup's child process (before SDL starts any thread; fontconfig loads while SDL
  // opens the display), and the window with SDL's video behind it.
  if (!prepare_process()) return 1;  // no /dev/null: nowhere is safe to write
  StartupLimit limit("the display " + display_name() + " does not answer");
  FontconfigFaces faces;
  std::vector<Font> fonts = Renderer::fonts(form);
  for (const Font& font : MessageBox::fonts()) fonts.push_back(font);
  faces.start_finding(fonts);
  SdlPort port(faces, form, options, observer, limit);
  return port.run();
}

}  // namespace platform
