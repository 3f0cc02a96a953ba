// What another client on the display can do to the game's window, for the X error tests.
//
//   x_poke drag-from-gone WINDOW   a drag-and-drop enters and moves over WINDOW from a source
//                                  window that has gone: WINDOW's client asks the gone window
//                                  for its types and answers it, and the server reports both
//                                  requests as errors (BadWindow)
//   x_poke destroy WINDOW          destroys WINDOW, as any client may
#include <X11/Xatom.h>
#include <X11/Xlib.h>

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: x_poke drag-from-gone|destroy WINDOW\n");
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
