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

#include "platform/core/platform_error.h"
#include "platform/render/message_box.h"
#include "platform/sdl/gamepad.h"
#include "platform/sdl/handles.h"
#include "platform/sdl/keys.h"
#include "platform/sdl/visual.h"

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
std::unique_ptr<MessageBox> fitted_box(FaceSource& faces, SDL_Window* owner,
                                       const std::string& text, int scale, bool framed) {
  auto box = std::make_unique<MessageBox>(faces, text, scale, !framed);
  const SDL_Rect screen = screen_of(owner, box->width(), box->height());
  const FrameEdges edges = frame_edges(framed);
  const int room_w = screen.w - edges.left - edges.right;
  const int room_h = screen.h - edges.top - edges.bottom;
  const int fits = MessageBox::fitting_scale(
      box->width() / box->scale(), box->height() / box->scale(), room_w, room_h, box->scale());
  if (fits == box->scale()) return box;
  return std::make_unique<MessageBox>(faces, text, fits, !framed);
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

// The box's window: its events become the driver's input, which applies the box's rules.
class BoxWindow final : public BoxView {
 public:
  BoxWindow(FaceSource& faces, SDL_Window* owner, const std::string& text, int scale)
      : owner_(owner) {
    const bool managed = window_manager_on_display_of(owner);
    box_ = fitted_box(faces, owner, text, scale, managed);
    const SDL_Point at = place(owner, box_->width(), box_->height(), managed);
    window_.reset(SDL_CreateWindow(MessageBox::title, at.x, at.y, box_->width(), box_->height(),
                                   SDL_WINDOW_HIDDEN));
    if (!window_) throw PlatformError(std::string("cannot make the box: ") + SDL_GetError());
    // A box that cannot be drawn would be a modal loop the player cannot see.
    canvas_.emplace(window_.get(), box_->width(), box_->height());
    if (!canvas_->usable()) throw PlatformError("cannot draw the box: " + canvas_->why_not());
    if (owner != nullptr) SDL_SetWindowModalFor(window_.get(), owner);
    x11_ = x11_of(window_.get());
    if (x11_) {
      mark_as_dialog(*x11_);
      // The keys down before the box can have the focus; from here on its key events tell.
      // Asked once the box had the focus, the server would count a key pressed at the box
      // meanwhile as held from before, and its press would be lost (a Return pressed as the
      // box came up left it open).
      keys_down_.emplace(x11_->display);
    }
    SDL_ShowWindow(window_.get());
    // Raising it also asks a window manager to make it the active window.
    SDL_RaiseWindow(window_.get());
    focused_ = take_focus(window_.get());
    if (!paint()) throw PlatformError("cannot draw the box");
    id_ = SDL_GetWindowID(window_.get());
    owner_id_ = owner_ != nullptr ? SDL_GetWindowID(owner_) : 0;
    // SDL names the window with the keyboard focus in a key's event, whatever window the key
    // was sent to; on X11 the X event itself tells which window it is for. A key for the
    // box's window before the box has the focus counts, a key sent to the game's does not.
    raw_events_ = SDL_EventState(SDL_SYSWMEVENT, x11_ ? SDL_ENABLE : SDL_QUERY);
  }

  ~BoxWindow() override {
    if (x11_) SDL_EventState(SDL_SYSWMEVENT, raw_events_);
    if (destroyed_) {
      // SDL hides a window before it destroys it, and waits until the server tells that it
      // is unmapped; of a window that is no more the server tells nothing more. The box's
      // own word goes first in the queue in its place.
      XEvent unmapped{};
      unmapped.xunmap.type = UnmapNotify;
      unmapped.xunmap.display = x11_->display;
      unmapped.xunmap.event = unmapped.xunmap.window = x11_->window;
      XPutBackEvent(x11_->display, &unmapped);
    }
    window_.reset();
    for (SDL_Event& event : for_later_) SDL_PushEvent(&event);
  }
  BoxWindow(const BoxWindow&) = delete;
  BoxWindow& operator=(const BoxWindow&) = delete;

  MessageBox* rules() override { return box_.get(); }

  bool paint() override {
    return canvas_->paint([this](const BitmapView& pixels) { box_->draw(pixels); });
  }

  std::optional<Input> next() override {
    while (true) {
      SDL_Event event;
      if (SDL_WaitEvent(&event) == 0) return std::nullopt;  // the event queue is gone
      if (const auto input = input_of(event)) return input;
    }
  }

 private:
  // The box's input in an event; none for events that go nowhere (every key not for the
  // box, the owner's included).
  std::optional<Input> input_of(const SDL_Event& event) {
    using Kind = Input::Kind;
    switch (event.type) {
      case SDL_SYSWMEVENT:
        if (x11_ && event.syswm.msg != nullptr && event.syswm.msg->subsystem == SDL_SYSWM_X11) {
          const XEvent& raw = event.syswm.msg->msg.x11.event;
          if (raw.type == KeyPress || raw.type == KeyRelease) {
            key_for_box_ = raw.xkey.window == x11_->window;
            repeated_ = keys_down_->repeated(raw.xkey);
          }
          // Another client has destroyed the box: it counts as closed, as if by OK. (A box
          // closed before may have had the same window id; its end is no news of this one.)
          if (raw.type == DestroyNotify && raw.xdestroywindow.window == x11_->window && gone()) {
            return Input{.kind = Kind::close};
          }
        }
        return std::nullopt;
      case SDL_QUIT:
        for_later_.push_back(event);  // the end of the game, asked for meanwhile
        return Input{.kind = Kind::close};
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (!(x11_ ? key_for_box_ : event.key.windowID == id_)) return std::nullopt;
        return Input{
            .kind = event.type == SDL_KEYDOWN ? Kind::key_down : Kind::key_up,
            .key = virtual_key(event.key.keysym.scancode, event.key.keysym.mod),
            .repeat = event.type == SDL_KEYDOWN && (event.key.repeat != 0 || (x11_ && repeated_))};
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        // A pad's OK (platform/sdl/gamepad.h), under the box's rules for keys.
        if (const Integer key = box_key(event); key != 0) {
          return Input{
              .kind = event.type == SDL_CONTROLLERBUTTONDOWN ? Kind::key_down : Kind::key_up,
              .key = key};
        }
        return std::nullopt;
      case SDL_CONTROLLERDEVICEADDED:
      case SDL_CONTROLLERDEVICEREMOVED:
        for_later_.push_back(event);  // the game opens and closes its pads
        return std::nullopt;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (event.button.windowID != id_ || event.button.button != SDL_BUTTON_LEFT) {
          return std::nullopt;
        }
        return Input{.kind = event.type == SDL_MOUSEBUTTONDOWN ? Kind::pointer_pressed
                                                               : Kind::pointer_released,
                     .x = event.button.x,
                     .y = event.button.y};
      case SDL_MOUSEMOTION:
        if (event.motion.windowID != id_) return std::nullopt;
        return Input{.kind = Kind::pointer_moved, .x = event.motion.x, .y = event.motion.y};
      case SDL_WINDOWEVENT:
        if (event.window.windowID == id_) {
          if (event.window.event == SDL_WINDOWEVENT_CLOSE) return Input{.kind = Kind::close};
          if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focused_ = true;
          // The first exposure comes once the box is viewable: a window manager that maps
          // its frame after the box may have made the focus wait for it.
          if (event.window.event == SDL_WINDOWEVENT_EXPOSED && !focused_) {
            focused_ = take_focus(window_.get());
          }
          if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
              event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            return Input{.kind = Kind::exposed};
          }
        } else if (event.window.windowID == owner_id_) {
          if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            for_later_.push_back(event);                    // once the box has closed
            if (gone()) return Input{.kind = Kind::close};  // which it has, in effect
          }
          // The game's window given the focus while the box is open (raised from a task
          // bar): the keys are the box's, and so is the focus.
          if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            SDL_RaiseWindow(window_.get());
            focused_ = take_focus(window_.get());
          }
          if (event.window.event == SDL_WINDOWEVENT_EXPOSED)
            return Input{.kind = Kind::owner_exposed};
        }
        return std::nullopt;
      default:
        return std::nullopt;
    }
  }

  // Whether the box's window is no more (another client has destroyed it). The error of
  // asking about a window that has gone is no reason to end the game (the X error policy).
  bool gone() {
    if (!x11_) return false;
    XWindowAttributes attributes{};
    destroyed_ = XGetWindowAttributes(x11_->display, x11_->window, &attributes) == 0;
    return destroyed_;
  }

  SDL_Window* owner_;
  bool focused_ = false;  // the box has had the focus, or has asked for it while viewable
  std::unique_ptr<MessageBox> box_;
  WindowPtr window_;
  std::optional<WindowCanvas> canvas_;
  Uint32 id_ = 0;
  Uint32 owner_id_ = 0;
  std::optional<X11Window> x11_;
  Uint8 raw_events_ = 0;
  bool key_for_box_ = false;
  std::optional<KeysDown> keys_down_;  // on X11: the keys the server holds down
  bool repeated_ = false;              // the last key event was an auto-repeat
  std::vector<SDL_Event> for_later_;   // the end of the game asked for meanwhile
  bool destroyed_ = false;             // another client has destroyed the box's window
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

std::unique_ptr<BoxView> open_box_window(FaceSource& faces, SDL_Window* owner,
                                         const std::string& text, int scale) {
  return std::make_unique<BoxWindow>(faces, owner, text, scale);
}

}  // namespace platform
