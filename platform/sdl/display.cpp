// What the desktop tells about its screen.
#include "platform/sdl/display.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace platform {

int scale_for_dpi(double dpi) {
  if (!std::isfinite(dpi) || dpi <= 0) return 1;
  const long scale = std::lround(dpi / 96.0);
  return scale < 1 ? 1 : static_cast<int>(scale);
}

int desktop_scale() {
  struct Closer {
    void operator()(Display* display) const { XCloseDisplay(display); }
  };
  std::unique_ptr<Display, Closer> display{XOpenDisplay(nullptr)};
  if (!display) return 1;
  const char* resources = XResourceManagerString(display.get());
  if (resources == nullptr) return 1;

  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  if (database == nullptr) return 1;
  char* type = nullptr;
  XrmValue value{};
  int scale = 1;
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
    scale = scale_for_dpi(std::strtod(value.addr, nullptr));
  }
  XrmDestroyDatabase(database);
  return scale;
}

}  // namespace platform
