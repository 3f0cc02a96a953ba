// The Num Lock note on SDL and X11: a window of its own beside the game's, which takes no
// focus and no input.
#include "platform/sdl/note_window.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <optional>

#include "platform/core/platform_error.h"
#include "platform/core/say.h"
#include "platform/render/note.h"
#include "platform/sdl/handles.h"
#include "platform/sdl/visual.h"

namespace platform {

namespace {

// The note window's name: not the game's title, which its window and its boxes have.
constexpr const char* note_title = "Swivlet: Num Lock is off";

// Pixels at scale 1 between the game's window and the note.
constexpr int gap = 4;

struct X11Of {
  ::Display* display = nullptr;
  ::Window window = 0;
};

std::optional<X11Of> x11_of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    return std::nullopt;
  }
  return X11Of{info.info.x11.display, info.info.x11.window};
}

bool keypad_key(SDL_Scancode scancode) {
  return (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_0) ||
         scancode == SDL_SCANCODE_KP_PERIOD;
}

// The screen the window is on.
SDL_Rect screen_of(SDL_Window* window) {
  SDL_Rect screen{0, 0, 0, 0};
  if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &screen) != 0) {
    screen = {0, 0, 0, 0};
  }
  return screen;
}

// Where the note goes beside the owner's window (x, y, w, h on the screen): below it,
// centred, or above it, or to its right or left, whichever first lies wholly on the screen;
// where none does, below it moved onto the screen.
SDL_Point place(const SDL_Rect& owner, const SDL_Rect& screen, int width, int height, int spacing) {
  const auto clamp = [](int value, int low, int high) {
    return high < low ? low : std::clamp(value, low, high);
  };
  const auto on_screen = [&](SDL_Point at) {
    return at.x >= screen.x && at.y >= screen.y && at.x + width <= screen.x + screen.w &&
           at.y + height <= screen.y + screen.h;
  };
  const int centre_x =
      clamp(owner.x + (owner.w - width) / 2, screen.x, screen.x + screen.w - width);
  const int centre_y = owner.y + (owner.h - height) / 2;
  const SDL_Point below{centre_x, owner.y + owner.h + spacing};
  const SDL_Point candidates[] = {below,
                                  {centre_x, owner.y - spacing - height},
                                  {owner.x + owner.w + spacing, centre_y},
                                  {owner.x - spacing - width, centre_y}};
  for (const SDL_Point& at : candidates) {
    if (on_screen(at)) return at;
  }
  return {centre_x, clamp(below.y, screen.y, screen.y + screen.h - height)};
}

}  // namespace

struct NumLockNote::Window {
  std::unique_ptr<Note> note;
  WindowPtr window;
  std::optional<WindowCanvas> canvas;
  X11Of x11;
  Uint32 id = 0;
  bool mapped = false;

  bool paint() {
    return canvas->paint([this](const BitmapView& pixels) { note->draw(pixels); });
  }
};

NumLockNote::NumLockNote(FaceSource& faces, int scale) : faces_(faces), scale_(scale) {}

NumLockNote::~NumLockNote() = default;

bool NumLockNote::shown() const {
  return until_.has_value();
}

void NumLockNote::key_down(SDL_Window* owner, SDL_Scancode scancode, Uint16 modifiers,
                           Milliseconds now) {
  if (!keypad_key(scancode)) return;
  if ((modifiers & KMOD_NUM) != 0) {
    hide();
    return;
  }
  show(owner);
  if (window_ && window_->mapped) until_ = now + shown_for;
}

void NumLockNote::show(SDL_Window* owner) {
  if (failed_) return;
  const auto owner_x11 = x11_of(owner);
  if (!window_) {
    try {
      if (!owner_x11) throw PlatformError("no X11 window");
      auto made = std::make_unique<Window>();
      // At the game's scale, or the largest below it at which the note fits on the screen.
      const SDL_Rect screen = screen_of(owner);
      const int unit = Note(faces_, Note::num_lock_off, 1).width();
      const int fits = screen.w > 0 ? std::max(1, screen.w / unit) : 1;
      made->note = std::make_unique<Note>(faces_, Note::num_lock_off, std::min(scale_, fits));
      const int width = made->note->width(), height = made->note->height();
      made->window.reset(SDL_CreateWindow(note_title, 0, 0, width, height,
                                          SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS |
                                              SDL_WINDOW_TOOLTIP | SDL_WINDOW_SKIP_TASKBAR));
      if (!made->window) throw PlatformError(SDL_GetError());
      const auto x11 = x11_of(made->window.get());
      if (!x11) throw PlatformError("no X11 window");
      made->x11 = *x11;
      made->canvas.emplace(made->window.get(), width, height);
      if (!made->canvas->usable()) throw PlatformError(made->canvas->why_not());
      // Nothing for the pointer: a click on the note goes to what lies below it.
      int event_base = 0, error_base = 0;
      if (XShapeQueryExtension(x11->display, &event_base, &error_base)) {
        XShapeCombineRectangles(x11->display, x11->window, ShapeInput, 0, 0, nullptr, 0, ShapeSet,
                                Unsorted);
      }
      // No focus, should a window manager handle it after all.
      if (XWMHints* hints = XAllocWMHints()) {
        hints->flags = InputHint;
        hints->input = False;
        XSetWMHints(x11->display, x11->window, hints);
        XFree(hints);
      }
      made->id = SDL_GetWindowID(made->window.get());
      window_ = std::move(made);
    } catch (const PlatformError&) {
      // No window for the note here: the words once on stderr, where a player who started
      // the game from a terminal sees them.
      failed_ = true;
      say(Note::num_lock_off);
      return;
    }
  }
  // Beside the window where it is now (a window manager may have moved it since SDL last
  // heard), on its screen.
  SDL_Rect at{0, 0, 0, 0};
  SDL_GetWindowSize(owner, &at.w, &at.h);
  ::Window child = 0;
  XTranslateCoordinates(owner_x11->display, owner_x11->window,
                        DefaultRootWindow(owner_x11->display), 0, 0, &at.x, &at.y, &child);
  const Note& note = *window_->note;
  const SDL_Point to = place(at, screen_of(owner), note.width(), note.height(), gap * note.scale());
  Display* display = window_->x11.display;
  XMoveWindow(display, window_->x11.window, to.x, to.y);
  if (!window_->mapped) {
    XMapRaised(display, window_->x11.window);
    window_->mapped = true;
  } else {
    XRaiseWindow(display, window_->x11.window);
  }
  XFlush(display);
  (void)window_->paint();  // drawn again once it shows (its exposure)
}

void NumLockNote::hide() {
  until_.reset();
  if (!window_ || !window_->mapped) return;
  XUnmapWindow(window_->x11.display, window_->x11.window);
  XFlush(window_->x11.display);
  window_->mapped = false;
}

int NumLockNote::timeout(int timeout, Milliseconds now) const {
  if (!until_) return timeout;
  const auto left = static_cast<int>(std::max<Milliseconds>(*until_ - now, 0));
  return timeout < 0 ? left : std::min(timeout, left);
}

void NumLockNote::tick(Milliseconds now) {
  if (until_ && now >= *until_) hide();
}

bool NumLockNote::take(const SDL_Event& event) {
  if (!window_) return false;
  Uint32 id = 0;
  switch (event.type) {
    case SDL_WINDOWEVENT:
      id = event.window.windowID;
      if (id == window_->id && window_->mapped && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        (void)window_->paint();
      }
      break;
    case SDL_MOUSEMOTION:
      id = event.motion.windowID;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      id = event.button.windowID;
      break;
    case SDL_MOUSEWHEEL:
      id = event.wheel.windowID;
      break;
    default:
      return false;
  }
  return id == window_->id;
}

}  // namespace platform
