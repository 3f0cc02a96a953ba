// What another client on the display can do to the game's window, for the X error tests.
//
//   x_poke drag-from-gone WINDOW   a drag-and-drop enters and moves over WINDOW from a source
//                                  window that has gone: WINDOW's client asks the gone window
//                                  for its types and answers it, and the server reports both
//                                  requests as errors (BadWindow)
//   x_poke destroy WINDOW          destroys WINDOW, as any client may
//   x_poke activate WINDOW         asks the window manager to make WINDOW the active window,
//                                  as a task bar's button does, and waits (5 s at most) until
//                                  the focus comes to WINDOW; fails when it does not
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void send(Display* display, Window to, const char* type, const long (&data)[5]) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = to;
  event.xclient.message_type = XInternAtom(display, type, False);
  event.xclient.format = 32;
  for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = data[i];
  XSendEvent(display, to, False, NoEventMask, &event);
}

// Whether the focus comes to the window within the time, once the window manager is asked.
bool activated(Display* display, Window window) {
  XSelectInput(display, window, FocusChangeMask);
  XSync(display, False);  // watched from here on, before the window manager is asked
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // from a pager or a task bar
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (true) {
    while (XPending(display) > 0) {
      XNextEvent(display, &event);
      if (event.type == FocusIn && event.xfocus.window == window) return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{ConnectionNumber(display), POLLIN, 0};
    poll(&ready, 1, static_cast<int>(left.count()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: x_poke drag-from-gone|destroy|activate WINDOW\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x_poke: cannot open the display\n");
    return 1;
  }
  const auto window = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
  if (std::strcmp(argv[1], "destroy") == 0) {
    XDestroyWindow(display, window);
  } else if (std::strcmp(argv[1], "activate") == 0) {
    if (!activated(display, window)) {
      std::fprintf(stderr, "x_poke: the focus did not come to the window\n");
      XCloseDisplay(display);
      return 1;
    }
  } else if (std::strcmp(argv[1], "drag-from-gone") == 0) {
    // A source window made and destroyed at once: its id names no window now.
    const Window source =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(display, source);
    XSync(display, False);
    const auto gone = static_cast<long>(source);
    // Protocol version 5; bit 0: more types than the three here, in the source's
    // XdndTypeList.
    send(display, window, "XdndEnter", {gone, (5L << 24) | 1, 0, 0, 0});
    send(display, window, "XdndPosition", {gone, 0, (10L << 16) | 10, CurrentTime, 0});
    send(display, window, "XdndLeave", {gone, 0, 0, 0, 0});
  } else {
    std::fprintf(stderr, "x_poke: no such action: %s\n", argv[1]);
    return 2;
  }
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
