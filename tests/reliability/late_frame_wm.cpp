// A window manager of the tests' own that frames every top-level window and maps the frame
// a moment after the window itself, as some window managers do: in between, the window is
// mapped (its client has had its MapNotify) but not viewable, and a focus request for it is
// refused by the server.
//
//   late_frame_wm GAP_MS
//
// It gives the focus to a window it frames once the frame is up, unless the window is a
// dialog (_NET_WM_WINDOW_TYPE_DIALOG): a dialog has to take the focus itself. It names itself on
// the root window (_NET_SUPPORTING_WM_CHECK), as window managers do, and writes "ready" on
// stdout once it manages the screen.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

namespace {

bool other_manager = false;

int on_error(Display* /*display*/, XErrorEvent* error) {
  // Errors about a window that went before it was framed are ignored; BadAccess on the
  // root window's redirection means another window manager runs.
  if (error->error_code == BadAccess) other_manager = true;
  return 0;
}

void name_myself(Display* display, Window root) {
  const Window check = XCreateSimpleWindow(display, root, -1, -1, 1, 1, 0, 0, 0);
  const Atom supporting = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  for (const Window on : {root, check}) {
    XChangeProperty(display, on, supporting, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&check), 1);
  }
  const char wm_name[] = "late-frame";
  XChangeProperty(display, check, name, utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(wm_name), sizeof wm_name - 1);
}

// Whether the window calls itself a dialog (_NET_WM_WINDOW_TYPE).
bool is_dialog(Display* display, Window window) {
  const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
  const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, type, 0, 16, False, XA_ATOM, &actual, &format, &count,
                         &after, &data) != Success) {
    return false;
  }
  bool found = false;
  if (data != nullptr && format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) found = found || atoms[i] == dialog;
  }
  if (data != nullptr) XFree(data);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: late_frame_wm GAP_MS\n");
    return 2;
  }
  const int gap_ms = std::atoi(argv[1]);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "late_frame_wm: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(on_error);
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
  XSync(display, False);
  if (other_manager) {
    std::fprintf(stderr, "late_frame_wm: another window manager runs\n");
    return 1;
  }
  name_myself(display, root);
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);

  constexpr int border = 4;
  std::map<Window, Window> frame_of;  // client → frame
  std::map<Window, Window> client_of;
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    switch (event.type) {
      case MapRequest: {
        const Window client = event.xmaprequest.window;
        auto found = frame_of.find(client);
        if (found == frame_of.end()) {
          XWindowAttributes attributes{};
          if (XGetWindowAttributes(display, client, &attributes) == 0) break;
          const Window frame = XCreateSimpleWindow(
              display, root, attributes.x - border, attributes.y - border,
              static_cast<unsigned>(attributes.width), static_cast<unsigned>(attributes.height),
              border, 0x404040, 0x808080);
          XSelectInput(display, frame, SubstructureRedirectMask | SubstructureNotifyMask);
          XAddToSaveSet(display, client);
          XReparentWindow(display, client, frame, 0, 0);
          found = frame_of.emplace(client, frame).first;
          client_of[frame] = client;
        }
        // The client first: its MapNotify comes now, while its frame is still unmapped.
        XMapWindow(display, client);
        XFlush(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms));
        XMapRaised(display, found->second);
        if (!is_dialog(display, client)) {
          XSetInputFocus(display, client, RevertToPointerRoot, CurrentTime);
        }
        XFlush(display);
        break;
      }
      case ConfigureRequest: {
        const XConfigureRequestEvent& request = event.xconfigurerequest;
        XWindowChanges changes{};
        changes.x = request.x;
        changes.y = request.y;
        changes.width = request.width;
        changes.height = request.height;
        changes.sibling = request.above;
        changes.stack_mode = request.detail;
        const auto found = frame_of.find(request.window);
        if (found != frame_of.end()) {
          // The frame goes where the client asks to be; the client sits at its corner.
          XWindowChanges frame = changes;
          frame.x -= border;
          frame.y -= border;
          XConfigureWindow(display, found->second,
                           static_cast<unsigned>(request.value_mask & ~(CWSibling | CWStackMode)),
                           &frame);
          changes.x = changes.y = 0;
        }
        XConfigureWindow(display, request.window,
                         static_cast<unsigned>(request.value_mask & ~(CWSibling | CWStackMode)),
                         &changes);
        XFlush(display);
        break;
      }
      case UnmapNotify:
      case DestroyNotify: {
        const Window client =
            event.type == UnmapNotify ? event.xunmap.window : event.xdestroywindow.window;
        const auto found = frame_of.find(client);
        if (found == frame_of.end()) break;
        if (event.type == UnmapNotify) {
          XUnmapWindow(display, found->second);
        } else {
          XDestroyWindow(display, found->second);
          client_of.erase(found->second);
          frame_of.erase(found);
        }
        XFlush(display);
        break;
      }
      default:
        break;
    }
  }
}
