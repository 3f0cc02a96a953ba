// What the desktop tells about its screen, and how its names are shown in a message.
#include "platform/sdl/display.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace platform {

int scale_for_dpi(double dpi) {
  if (std::isnan(dpi) || dpi <= 0) return 1;
  // Compared before any rounding: a huge value would not fit the integer it rounds into.
  if (dpi >= (max_scale + 0.5) * 96.0) return max_scale;
  const long scale = std::lround(dpi / 96.0);
  return scale < 1 ? 1 : static_cast<int>(scale);
}

int scale_for_dpi_text(const char* text) {
  if (text == nullptr) return 1;
  char* end = nullptr;
  const double dpi = std::strtod(text, &end);
  return end == text ? 1 : scale_for_dpi(dpi);
}

int screen_share_scale(int width) {
  constexpr int designed_width = 800;
  if (width <= designed_width / 2) return 1;
  // Halves up, in integers; compared first so that no width can overflow the sum.
  if (width / designed_width >= max_scale) return max_scale;
  return std::min((width + designed_width / 2) / designed_width, max_scale);
}

int desktop_scale(Display* display) {
  const char* resources = XResourceManagerString(display);
  if (resources == nullptr) return 1;

  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  if (database == nullptr) return 1;
  char* type = nullptr;
  XrmValue value{};
  int scale = 1;
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
    scale = scale_for_dpi_text(value.addr);
  }
  XrmDestroyDatabase(database);
  return scale;
}

bool wayland_reachable() {
  const auto set = [](const char* name, bool absolute) {
    const char* value = std::getenv(name);
    return value != nullptr && (absolute ? value[0] == '/' : value[0] != '\0');
  };
  return set("WAYLAND_SOCKET", false) || set("WAYLAND_DISPLAY", true) ||
         set("XDG_RUNTIME_DIR", true);
}

std::string display_name() {
  const char* name = std::getenv("DISPLAY");
  return printable(name == nullptr ? "" : name, 64);
}

}  // namespace platform
