// The real backend: window, event loop, keys, message boxes and the beep on SDL.
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/decode.h"
#include "platform/image.h"
#include "platform/platform_error.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/sdl/beep.h"
#include "platform/sdl/box_window.h"
#include "platform/sdl/display.h"
#include "platform/sdl/keys.h"
#include "platform/sdl_handles.h"

namespace platform {

namespace {

constexpr const char* title = "Swivlet";

// SIGTERM and SIGINT end the game at once, also while a message box is open. The game keeps
// nothing to save or flush, so ending the process here is a clean end: the X server takes
// the game's windows, the box's too, away with its connection.
extern "C" void end_on_signal(int /*signal*/) {
  _exit(0);
}

void install_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = end_on_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

// SDL's video subsystem, started and stopped with this object.
class Video {
 public:
  Video() {
    // The window surface without OpenGL behind it: a third of the start-up time and an
    // eighth of the memory for a picture this small.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      throw PlatformError(std::string("cannot open the display: ") + SDL_GetError());
    }
    // Without a display SDL falls back to an invisible driver; that is no window at all,
    // unless a test asked for such a driver on purpose.
    const std::string driver = SDL_GetCurrentVideoDriver();
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") &&
        (requested == nullptr || driver != requested)) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      const char* display = std::getenv("DISPLAY");
      throw PlatformError(display == nullptr || *display == '\0'
                              ? "no display: DISPLAY is not set"
                              : std::string("cannot open the display ") + display);
    }
    x11_ = driver == "x11";
  }
  ~Video() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;

  [[nodiscard]] bool x11() const { return x11_; }

 private:
  bool x11_ = false;
};

// The window surface's own pixels as a bitmap, no copy: the renderer's 0xAARRGGBB is the
// surface's layout when it is ARGB8888 or XRGB8888 (X11's 24- and 32-bit visuals). The one
// place a surface of another format would need a bitmap of its own, converted after drawing;
// until then nothing is drawn on one.
std::optional<BitmapView> surface_pixels(SDL_Surface* surface) {
  const Uint32 format = surface->format->format;
  if (format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_XRGB8888) {
    return std::nullopt;
  }
  return BitmapView{static_cast<Pixel*>(surface->pixels), surface->w, surface->h, surface->pitch};
}

class SdlBackend final : public Backend {
 public:
  SdlBackend(Form& form, WindowObserver* observer)
      : form_(form), observer_(observer), renderer_(video_.x11() ? desktop_scale() : 1) {}

  int run() {
    renderer_.prepare(form_);  // no font: end before any window appears
    runtime_.load(form_);
    if (runtime_.ended()) return runtime_.exit_status();
    open_window();
    while (!runtime_.ended()) {
      wait_and_handle_events();
      runtime_.run_due_timers(now());
      if (form_.take_repaint()) present();
    }
    return runtime_.exit_status();
  }

  // The monotonic clock itself: the loop reads it several times a tick.
  Milliseconds now() override {
    using namespace std::chrono;
    return static_cast<Milliseconds>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }

  void show_message(const std::string& text) override {
    // The runtime's own box, in a dialog window over the game's at the game's scale; the
    // game's window is kept drawn while the box is open.
    const auto redraw = [this] {
      if (window_) present();
    };
    if (!show_box_window(window_.get(), text, renderer_.scale(), redraw)) {
      // No box can be shown (the display is gone): the text still reaches the player.
      std::fprintf(stderr, "swivlet: %s\n", text.c_str());
    }
    // Keys typed while the box was open are not meant for the game.
    if (window_) {
      SDL_PumpEvents();
      SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
      SDL_SetWindowInputFocus(window_.get());
    }
  }

  void beep() override {
    if (observer_ != nullptr) observer_->beeped();
    beeper_.beep();
  }

 private:
  void open_window() {
    const int width = renderer_.window_width(form_);
    const int height = renderer_.window_height(form_);
    window_.reset(SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                   height, SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN));
    if (!window_) throw PlatformError(std::string("cannot create the window: ") + SDL_GetError());
    set_icon();
    SDL_ShowWindow(window_.get());
    (void)form_.take_repaint();  // the first frame shows everything
    present();
    if (observer_ != nullptr) observer_->shown(window_.get());
  }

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

  void present() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
    if (surface == nullptr) return;
    const std::optional<BitmapView> view = surface_pixels(surface);
    if (!view) return;
    renderer_.draw(form_, *view);
    SDL_UpdateWindowSurface(window_.get());
    if (observer_ != nullptr) observer_->presented();
  }

  // Milliseconds until the runtime must run its timers next; -1 when no timer runs. While the
  // window is quiet that is the first tick that can wait no longer, about once a second.
  [[nodiscard]] int time_to_next_wake() {
    const auto wake = runtime_.next_wake();
    if (!wake) return -1;
    const Milliseconds wait = *wake - now();
    return wait <= 0 ? 0 : static_cast<int>(std::min<Milliseconds>(wait, INT_MAX));
  }

  // Sleeps in SDL's own wait (a poll on the X connection that other threads can interrupt)
  // until the next event or the time to run the timers, then handles every pending event.
  void wait_and_handle_events() {
    SDL_Event event;
    const bool got = SDL_WaitEventTimeout(&event, time_to_next_wake()) != 0;
    if (observer_ != nullptr) observer_->woke();
    if (!got) return;
    do {
      handle(event);
    } while (!runtime_.ended() && SDL_PollEvent(&event) != 0);
  }

  // When an event arrived on the loop's clock: SDL stamps each event with its own clock when
  // it queues it, which may be a while before the loop takes it.
  [[nodiscard]] Milliseconds arrival(const SDL_Event& event) {
    const Milliseconds taken = now();
    const auto age = static_cast<Milliseconds>(SDL_GetTicks() - event.common.timestamp);
    return age > 0 && age < taken ? taken - age : taken;
  }

  // Every event first has the runtime deliver the ticks due before it arrived.
  void handle(const SDL_Event& event) {
    if (observer_ != nullptr) observer_->event_arrived(event);
    const Milliseconds arrived = arrival(event);
    switch (event.type) {
      case SDL_QUIT:
        runtime_.close();
        break;
      case SDL_KEYDOWN: {
        const Integer code =
            virtual_key(event.key.keysym.scancode, (event.key.keysym.mod & KMOD_NUM) != 0);
        if (code != 0) {
          runtime_.key_down(code, shift_state(event.key.keysym.mod), arrived);
        } else {
          runtime_.event_arrived(arrived);
        }
        break;
      }
      case SDL_WINDOWEVENT:
        runtime_.event_arrived(arrived);
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) runtime_.close();
        if (!runtime_.ended() && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                  event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
          present();
        }
        break;
      default:
        runtime_.event_arrived(arrived);
        break;
    }
  }

  Form& form_;
  WindowObserver* observer_;
  Video video_;
  Renderer renderer_;
  Runtime runtime_{*this};
  WindowPtr window_;
  Beeper beeper_;
};

// SDL's X11 keyboard opens an input method, which makes Xlib read and parse the locale's
// Compose table (half a megabyte of text, a third of the start-up time). The game reads
// keys by scancode and takes no text, so it gives Xlib an empty table. Set before any thread
// starts: the environment is not safe to change while another thread reads it.
void skip_the_compose_table() {
  setenv("XCOMPOSEFILE", "/dev/null", 1);
}

}  // namespace

int run_in_window(Form& form, WindowObserver* observer) {
  install_signal_handlers();
  skip_the_compose_table();
  Renderer::start_preparing(form);  // fontconfig loads while SDL opens the display
  SdlBackend backend(form, observer);
  return backend.run();
}

}  // namespace platform
