// The runtime's message box in a dialog window of its own, on SDL and X11.
#include "platform/sdl/box_window.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/message_box.h"
#include "platform/platform_error.h"
#include "platform/sdl/visual.h"
#include "platform/sdl_handles.h"

namespace platform {

namespace {

struct X11Window {
  Display* display = nullptr;
  Window window = 0;
};

std::optional<X11Window> x11_of(SDL_Window* window) {
  if (window == nullptr) return std::nullopt;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return std::nullopt;
  }
  return X11Window{info.info.x11.display, info.info.x11.window};
}

// Whether a window manager runs: it names its check window on the root window, and that
// window names itself.
bool window_manager_runs(Display* display) {
  const auto check_window = [&](Window of) -> std::optional<Window> {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, of, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) != Success) {
      return std::nullopt;
    }
    std::optional<Window> found;
    if (data != nullptr && type == XA_WINDOW && format == 32 && count == 1) {
      found = *reinterpret_cast<const Window*>(data);
    }
    if (data != nullptr) XFree(data);
    return found;
  };
  const auto named = check_window(DefaultRootWindow(display));
  if (!named) return false;
  // A window manager that has gone may leave its check window's name behind: asking that
  // window is then a BadWindow error, which must not end the game. Errors are ignored for
  // the one request.
  XSync(display, False);
  const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const auto itself = check_window(*named);
  XSync(display, False);
  XSetErrorHandler(previous);
  return itself == named;
}

// The dialog's place in a window manager's eyes, set before the window is mapped: a modal
// dialog (no taskbar entry, no maximise), of a fixed size, moved and closed but never maximised or
// minimised, and placed with its contents exactly where asked.
void mark_as_dialog(const X11Window& box) {
  Display* display = box.display;
  const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
  const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  XChangeProperty(display, box.window, type, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&dialog), 1);

  // Modal: the game waits for it.
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom modal = XInternAtom(display, "_NET_WM_STATE_MODAL", False);
  XChangeProperty(display, box.window, state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&modal), 1);

  // Motif's hints: flags, functions, decorations, input mode, status.
  constexpr long functions_given = 1, decorations_given = 2;
  constexpr long move = 4, close = 32;
  constexpr long border = 2, title_bar = 8, window_menu = 16;
  const long motif[5] = {functions_given | decorations_given, move | close,
                         border | title_bar | window_menu, 0, 0};
  const Atom motif_hints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(display, box.window, motif_hints, motif_hints, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(motif), 5);

  XSizeHints* hints = XAllocSizeHints();
  if (hints != nullptr) {
    long supplied = 0;
    XGetWMNormalHints(display, box.window, hints, &supplied);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, box.window, &attributes);
    hints->flags |= PMinSize | PMaxSize | PWinGravity | USPosition;
    hints->min_width = hints->max_width = attributes.width;
    hints->min_height = hints->max_height = attributes.height;
    hints->win_gravity = StaticGravity;
    XSetWMNormalHints(display, box.window, hints);
    XFree(hints);
  }
}

// The virtual-key code of the keys a box answers to; 0 for the others. The box closes when
// such a key comes up, not when it goes down: a tool that sends the press and the release to
// the box's window finds it still there for the release, and the release of the key that
// closed one box cannot close the next.
Integer box_key(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
    case SDL_SCANCODE_KP_ENTER:
      return 13;
    case SDL_SCANCODE_SPACE:
      return 32;
    case SDL_SCANCODE_ESCAPE:
      return 27;
    default:
      return 0;
  }
}

// The screen the owner's window is on (the first one without an owner).
SDL_Rect screen_of(SDL_Window* owner, int width, int height) {
  const int display = owner != nullptr ? std::max(SDL_GetWindowDisplayIndex(owner), 0) : 0;
  SDL_Rect screen{0, 0, 0, 0};
  if (SDL_GetDisplayBounds(display, &screen) != 0) screen = {0, 0, width, height};
  return screen;
}

// The edges a window manager's frame usually adds around the box: a title bar above, a thin
// border elsewhere.
struct FrameEdges {
  int left = 0, top = 0, right = 0, bottom = 0;
};
FrameEdges frame_edges(bool framed) {
  return framed ? FrameEdges{8, 32, 8, 8} : FrameEdges{};
}

// The box at the largest scale up to `scale` at which it lies wholly on the screen, with room
// for a frame: the game's window is fitted to the screen so, and a box as wide as its longest
// line can be wider at the same scale.
std::unique_ptr<MessageBox> fitted_box(SDL_Window* owner, const std::string& text, int scale,
                                       bool framed) {
  auto box = std::make_unique<MessageBox>(text, scale, !framed);
  const SDL_Rect screen = screen_of(owner, box->width(), box->height());
  const FrameEdges edges = frame_edges(framed);
  const int room_w = screen.w - edges.left - edges.right;
  const int room_h = screen.h - edges.top - edges.bottom;
  if (box->width() <= room_w && box->height() <= room_h) return box;
  const int unit_w = box->width() / scale, unit_h = box->height() / scale;
  const int fits = std::max(1, std::min(room_w / unit_w, room_h / unit_h));
  if (fits >= scale) return box;
  return std::make_unique<MessageBox>(text, fits, !framed);
}

// Where the box goes: centred over the owner's window, moved as little as needed to lie
// wholly on the owner's screen (with room for a window manager's frame, when one draws it).
SDL_Point place(SDL_Window* owner, int width, int height, bool framed) {
  int x = 0, y = 0, w = 0, h = 0;
  if (owner != nullptr) {
    SDL_GetWindowPosition(owner, &x, &y);
    SDL_GetWindowSize(owner, &w, &h);
    // SDL knows where the window is from the last move it has read; a window manager may
    // have moved it since. The X server itself tells where it is now.
    if (const auto x11 = x11_of(owner)) {
      Window child = 0;
      XTranslateCoordinates(x11->display, x11->window, DefaultRootWindow(x11->display), 0, 0, &x,
                            &y, &child);
    }
  }
  const SDL_Rect screen = screen_of(owner, width, height);
  if (owner == nullptr) {
    x = screen.x;
    y = screen.y;
    w = screen.w;
    h = screen.h;
  }
  const FrameEdges edges = frame_edges(framed);
  const int cx = x + (w - width) / 2;
  const int cy = y + (h - height) / 2;
  const auto clamp = [](int value, int low, int high) {
    return high < low ? low : std::clamp(value, low, high);
  };
  return {clamp(cx, screen.x + edges.left, screen.x + screen.w - edges.right - width),
          clamp(cy, screen.y + edges.top, screen.y + screen.h - edges.bottom - height)};
}

// Whether a window manager runs on the display of the owner's window. Without an owner (an
// error before the game's window opened) a hidden window of a moment tells the display.
bool window_manager_on_display_of(SDL_Window* owner) {
  if (const auto x11 = x11_of(owner)) return window_manager_runs(x11->display);
  const WindowPtr probe{SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN)};
  const auto x11 = x11_of(probe.get());
  return !x11 || window_manager_runs(x11->display);
}

// The keys the X server holds down, by X key code: as it says when the box opens, then as
// the key events tell. SDL forgets every key held at a change of the focus, so to SDL the
// first auto-repeat of a key held from the game's window into the box is a fresh press; here
// it is a press of a key already down, a repeat. (SDL asks the server for detectable
// auto-repeat: a held key repeats as presses alone, with no release between them.)
class KeysDown {
 public:
  explicit KeysDown(Display* display) { XQueryKeymap(display, down_.data()); }

  // Notes a key event; returns whether it is a press of a key that was down already.
  bool repeated(const XKeyEvent& key) {
    char& byte = down_[(key.keycode / 8) % down_.size()];
    const char bit = static_cast<char>(1 << (key.keycode % 8));
    const bool was_down = (byte & bit) != 0;
    byte = static_cast<char>(key.type == KeyPress ? byte | bit : byte & ~bit);
    return key.type == KeyPress && was_down;
  }

 private:
  std::array<char, 32> down_{};
};

class BoxWindow {
 public:
  BoxWindow(SDL_Window* owner, const std::string& text, int scale) : owner_(owner) {
    const bool managed = window_manager_on_display_of(owner);
    box_ = fitted_box(owner, text, scale, managed);
    const SDL_Point at = place(owner, box_->width(), box_->height(), managed);
    window_.reset(SDL_CreateWindow(MessageBox::title, at.x, at.y, box_->width(), box_->height(),
                                   SDL_WINDOW_HIDDEN));
    if (!window_) throw PlatformError(std::string("cannot make the box: ") + SDL_GetError());
    if (owner != nullptr) SDL_SetWindowModalFor(window_.get(), owner);
    if (const auto x11 = x11_of(window_.get())) mark_as_dialog(*x11);
    SDL_ShowWindow(window_.get());
    // Raising it also asks a window manager to make it the active window.
    SDL_RaiseWindow(window_.get());
    focused_ = take_focus(window_.get());
    draw();
  }

  // The modal loop: until the box is closed.
  void run(const std::function<void()>& redraw_owner) {
    const Uint32 id = SDL_GetWindowID(window_.get());
    const Uint32 owner_id = owner_ != nullptr ? SDL_GetWindowID(owner_) : 0;
    std::vector<SDL_Event> for_later;  // the end of the game asked for meanwhile
    // SDL names the window with the keyboard focus in a key's event, whatever window the key
    // was sent to; on X11 the X event itself tells which window it is for. A key for the
    // box's window before the box has the focus counts, a key sent to the game's does not.
    const auto x11 = x11_of(window_.get());
    const Uint8 raw_events = SDL_EventState(SDL_SYSWMEVENT, x11 ? SDL_ENABLE : SDL_QUERY);
    bool key_for_box = false;
    std::optional<KeysDown> keys_down;
    if (x11) keys_down.emplace(x11->display);
    bool repeated = false;  // the last key event was an auto-repeat
    const auto for_box = [&](const SDL_KeyboardEvent& key) {
      return x11 ? key_for_box : key.windowID == id;
    };
    bool open = true;
    while (open) {
      SDL_Event event;
      if (SDL_WaitEvent(&event) == 0) break;  // the event queue is gone: nothing waits
      switch (event.type) {
        case SDL_SYSWMEVENT:
          if (x11 && event.syswm.msg != nullptr && event.syswm.msg->subsystem == SDL_SYSWM_X11) {
            const XEvent& raw = event.syswm.msg->msg.x11.event;
            if (raw.type == KeyPress || raw.type == KeyRelease) {
              key_for_box = raw.xkey.window == x11->window;
              repeated = keys_down->repeated(raw.xkey);
            }
          }
          break;
        case SDL_QUIT:
          for_later.push_back(event);
          open = false;
          break;
        case SDL_KEYDOWN:
          if (for_box(event.key)) {
            box_->key_down(box_key(event.key.keysym.scancode),
                           event.key.repeat != 0 || (x11 && repeated));
          }
          break;  // every other key goes nowhere
        case SDL_KEYUP:
          if (for_box(event.key) && box_->key_up(box_key(event.key.keysym.scancode))) {
            open = false;
          }
          break;
        case SDL_MOUSEBUTTONDOWN:
          if (event.button.windowID == id && event.button.button == SDL_BUTTON_LEFT &&
              box_->pointer_pressed(event.button.x, event.button.y)) {
            draw();
          }
          break;
        case SDL_MOUSEMOTION:
          if (event.motion.windowID == id && box_->pointer_moved(event.motion.x, event.motion.y))
            draw();
          break;
        case SDL_MOUSEBUTTONUP:
          if (event.button.windowID == id && event.button.button == SDL_BUTTON_LEFT) {
            if (box_->pointer_released(event.button.x, event.button.y))
              open = false;
            else
              draw();
          }
          break;
        case SDL_WINDOWEVENT:
          if (event.window.windowID == id) {
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focused_ = true;
            // The first exposure comes once the box is viewable: a window manager that maps
            // its frame after the box may have made the focus wait for it.
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED && !focused_) {
              focused_ = take_focus(window_.get());
            }
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
              draw();
            }
          } else if (event.window.windowID == owner_id) {
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) for_later.push_back(event);
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED && redraw_owner) redraw_owner();
          }
          break;
        default:
          break;
      }
    }
    if (x11) SDL_EventState(SDL_SYSWMEVENT, raw_events);
    window_.reset();
    for (SDL_Event& event : for_later) SDL_PushEvent(&event);
  }

 private:
  void draw() {
    if (!canvas_) canvas_.emplace(window_.get(), box_->width(), box_->height());
    canvas_->paint([this](const BitmapView& pixels) { box_->draw(pixels); });
  }

  SDL_Window* owner_;
  bool focused_ = false;  // the box has had the focus, or has asked for it while viewable
  std::unique_ptr<MessageBox> box_;
  WindowPtr window_;
  std::optional<WindowCanvas> canvas_;  // once the window is shown
};

}  // namespace

bool take_focus(SDL_Window* window) {
  const auto x11 = x11_of(window);
  if (!x11) {
    SDL_SetWindowInputFocus(window);
    return true;
  }
  // SDL counts a window as mapped as soon as its client is, and asks for the focus then; a
  // window manager may map its frame a moment later, and until then the server refuses the
  // focus to the window (BadMatch).
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(x11->display, x11->window, &attributes) == 0 ||
      attributes.map_state != IsViewable) {
    return false;
  }
  XSetInputFocus(x11->display, x11->window, RevertToParent, CurrentTime);
  XFlush(x11->display);
  return true;
}

bool show_box_window(SDL_Window* owner, const std::string& text, int scale,
                     const std::function<void()>& redraw_owner) {
  try {
    BoxWindow box(owner, text, scale);
    box.run(redraw_owner);
    return true;
  } catch (const PlatformError&) {
    return false;
  }
}

}  // namespace platform
