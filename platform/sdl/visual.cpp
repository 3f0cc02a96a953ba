// The X visual the window is drawn on: one with true colour, and the window's pixels shown on
// it when SDL has no window surface in the renderer's own format.
#include "platform/sdl/visual.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/platform_error.h"

namespace platform {

namespace {

struct FreeX {
  void operator()(void* data) const { XFree(data); }
};

// One channel of the visual: where it sits in a pixel and how many levels it has.
struct Channel {
  unsigned long mask = 0;
  int shift = 0;
  unsigned long top = 0;  // the channel's largest level

  explicit Channel(unsigned long channel_mask = 0) : mask(channel_mask) {
    if (mask == 0) return;
    shift = std::countr_zero(mask);
    top = mask >> shift;
  }
};

// A window surface's own pixels as a bitmap, no copy; nothing in another format.
std::optional<BitmapView> surface_pixels(SDL_Surface* surface) {
  if (surface == nullptr) return std::nullopt;
  const Uint32 format = surface->format->format;
  if (format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_XRGB8888) {
    return std::nullopt;
  }
  return BitmapView{static_cast<Pixel*>(surface->pixels), surface->w, surface->h, surface->pitch};
}

}  // namespace

void choose_true_colour_visual(Display* display) {
  const int screen = DefaultScreen(display);
  if (DefaultVisual(display, screen)->c_class == TrueColor) return;
  XVisualInfo wanted{};
  wanted.screen = screen;
  wanted.c_class = TrueColor;
  int count = 0;
  const std::unique_ptr<XVisualInfo, FreeX> found{
      XGetVisualInfo(display, VisualScreenMask | VisualClassMask, &wanted, &count)};
  if (!found || count == 0) {
    throw PlatformError("the screen of the display has no true-colour visual (its default is " +
                        std::to_string(DefaultDepth(display, screen)) +
                        "-bit with a colour map), and the game draws in true colour only");
  }
  const XVisualInfo* best = std::max_element(
      found.get(), found.get() + count,
      [](const XVisualInfo& a, const XVisualInfo& b) { return a.depth < b.depth; });
  SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(best->visualid).c_str());
}

struct VisualPresenter::State {
  Display* display = nullptr;
  Window window = 0;
  Visual* visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
  // For each channel (red, green, blue) and each 8-bit value, the pixel bits of the level
  // that shows nearest to it.
  std::array<std::array<unsigned long, 256>, 3> nearest{};
  std::vector<char> data;

  ~State() {
    if (gc != nullptr) XFreeGC(display, gc);
  }

  // A true-colour level v of a channel shows as v / top of the full value. SDL makes its
  // windows on a DirectColor visual where the screen has one, with a colour map of its own
  // (its gamma ramp) whose levels are not quite those: there each level shows as the map
  // holds it, and the map is read.
  void find_levels(Colormap colours, bool direct) {
    const std::array<Channel, 3> channels{Channel(visual->red_mask), Channel(visual->green_mask),
                                          Channel(visual->blue_mask)};
    const unsigned long levels = 1 + std::max({channels[0].top, channels[1].top, channels[2].top});
    std::vector<XColor> cells(levels);
    for (unsigned long i = 0; i < levels; ++i) {
      for (const Channel& channel : channels) {
        cells[i].pixel |= std::min(i, channel.top) << channel.shift;
      }
    }
    if (direct) XQueryColors(display, colours, cells.data(), static_cast<int>(levels));
    for (std::size_t c = 0; c < channels.size(); ++c) {
      const Channel& channel = channels[c];
      const auto shown = [&](unsigned long level) -> unsigned long {
        if (!direct) return (level * 65535U + channel.top / 2) / channel.top;
        const XColor& cell = cells[level];
        return c == 0 ? cell.red : c == 1 ? cell.green : cell.blue;
      };
      for (unsigned value = 0; value < 256; ++value) {
        const unsigned long wanted = value * 257U;
        unsigned long best = 0;
        unsigned long best_distance = ~0UL;
        for (unsigned long level = 0; level <= channel.top; ++level) {
          const unsigned long at = shown(level);
          const unsigned long distance = at > wanted ? at - wanted : wanted - at;
          if (distance < best_distance) {
            best = level;
            best_distance = distance;
          }
        }
        nearest[c][value] = best << channel.shift;
      }
    }
  }
};

std::unique_ptr<VisualPresenter> VisualPresenter::open(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return nullptr;
  }
  auto state = std::make_unique<State>();
  state->display = info.info.x11.display;
  state->window = info.info.x11.window;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(state->display, state->window, &attributes) == 0 ||
      attributes.visual == nullptr ||
      (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor)) {
    return nullptr;
  }
  state->visual = attributes.visual;
  state->depth = attributes.depth;
  if (state->visual->red_mask == 0 || state->visual->green_mask == 0 ||
      state->visual->blue_mask == 0) {
    return nullptr;
  }
  state->find_levels(attributes.colormap, attributes.visual->c_class == DirectColor);
  state->gc = XCreateGC(state->display, state->window, 0, nullptr);
  if (state->gc == nullptr) return nullptr;
  return std::unique_ptr<VisualPresenter>(new VisualPresenter(std::move(state)));
}

VisualPresenter::VisualPresenter(std::unique_ptr<State> state) : state_(std::move(state)) {}
VisualPresenter::~VisualPresenter() = default;

void VisualPresenter::show(const Bitmap& pixels) {
  State& s = *state_;
  const int width = pixels.width();
  const int height = pixels.height();
  if (width <= 0 || height <= 0) return;
  XImage* image =
      XCreateImage(s.display, s.visual, static_cast<unsigned>(s.depth), ZPixmap, 0, nullptr,
                   static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
  if (image == nullptr) return;
  s.data.assign(static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height),
                0);
  image->data = s.data.data();
  const auto& [red, green, blue] = s.nearest;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Pixel p = pixels.at(x, y);
      XPutPixel(image, x, y, red[(p >> 16) & 0xFFU] | green[(p >> 8) & 0xFFU] | blue[p & 0xFFU]);
    }
  }
  XPutImage(s.display, s.window, s.gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
            static_cast<unsigned>(height));
  image->data = nullptr;  // the buffer is ours
  XDestroyImage(image);
  XFlush(s.display);
}

WindowCanvas::WindowCanvas(SDL_Window* window, int width, int height)
    : window_(window), width_(width), height_(height) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface_pixels(surface)) {
    direct_ = true;
    return;
  }
  // SDL makes no window surface for some visuals (8- and 30-bit true colour), and one in
  // another format for others (15- and 16-bit).
  why_not_ = surface == nullptr ? std::string(SDL_GetError())
                                : std::string("its pixel format is ") +
                                      SDL_GetPixelFormatName(surface->format->format);
  if (why_not_.empty()) why_not_ = "no window surface";
  converted_ = VisualPresenter::open(window);
  if (converted_) frame_ = Bitmap(width, height);
}

void WindowCanvas::resize(int width, int height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  if (converted_) frame_ = Bitmap(width, height);
}

bool WindowCanvas::paint(const std::function<void(const BitmapView&)>& draw) {
  if (converted_) {
    draw(frame_.view());
    converted_->show(frame_);
    return true;
  }
  if (!direct_) return false;
  const std::optional<BitmapView> view = surface_pixels(SDL_GetWindowSurface(window_));
  if (!view || view->width != width_ || view->height != height_) return false;
  draw(*view);
  SDL_UpdateWindowSurface(window_);
  return true;
}

}  // namespace platform
