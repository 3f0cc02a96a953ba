// swivlet_render_window: draws the game's window after some keys, headless, into a file.
//
// Usage: swivlet_render_window OUT [--scale K] [--zoom Z] [--ppm] [KEYCODE[@MS] ...]
//
// Loads the game on the headless backend, presses each virtual-key code in turn (moving the
// virtual clock on by MS milliseconds after it, when given) and writes the window as drawn
// at scale K (179 × 98 × K pixels), enlarged Z times by nearest neighbour, as PNG or, with
// --ppm, as binary PPM. Every message box the game showed is printed on stdout, one line
// each ("message: <text>"), then the number of beeps ("beeps: N").
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "game/form1.h"
#include "platform/headless/headless.h"
#include "platform/sdl_handles.h"

namespace {

struct Press {
  platform::Integer code = 0;
  platform::Milliseconds after_ms = 0;
};

struct Options {
  std::string out;
  int scale = 1;
  int zoom = 1;
  bool ppm = false;
  std::vector<Press> presses;
};

constexpr const char* usage =
    "usage: swivlet_render_window OUT [--scale K] [--zoom Z] [--ppm] [KEYCODE[@MS] ...]\n";

// A whole decimal number in [low, high], or nothing.
std::optional<long> number(const std::string& text, long low, long high) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || value < low || value > high) return std::nullopt;
  return value;
}

std::optional<Press> press(const std::string& text) {
  const auto at = text.find('@');
  const auto code = number(text.substr(0, at), 1, 255);
  if (!code) return std::nullopt;
  Press result{static_cast<platform::Integer>(*code), 0};
  if (at != std::string::npos) {
    const auto ms = number(text.substr(at + 1), 0, 24L * 60 * 60 * 1000);
    if (!ms) return std::nullopt;
    result.after_ms = *ms;
  }
  return result;
}

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--ppm") {
      options.ppm = true;
    } else if (arg == "--scale" || arg == "--zoom") {
      if (i + 1 >= argc) return std::nullopt;
      const auto value = number(argv[++i], 1, 16);
      if (!value) return std::nullopt;
      (arg == "--scale" ? options.scale : options.zoom) = static_cast<int>(*value);
    } else if (options.out.empty()) {
      options.out = arg;
    } else if (const auto key = press(arg)) {
      options.presses.push_back(*key);
    } else {
      return std::nullopt;
    }
  }
  if (options.out.empty()) return std::nullopt;
  return options;
}

// The rendered window (ARGB8888) enlarged `zoom` times, each pixel becoming a zoom × zoom
// square, and fully opaque: blending text leaves some alpha values just short of 255, which
// mean nothing on the screen but would make a PNG a little transparent.
platform::SurfacePtr opaque_copy(const SDL_Surface* window, int zoom) {
  platform::SurfacePtr big{SDL_CreateRGBSurfaceWithFormat(0, window->w * zoom, window->h * zoom, 32,
                                                          SDL_PIXELFORMAT_ARGB8888)};
  if (!big) return big;
  for (int y = 0; y < big->h; ++y) {
    const auto* from = static_cast<const Uint32*>(window->pixels) + (y / zoom) * window->pitch / 4;
    auto* to = static_cast<Uint32*>(big->pixels) + y * big->pitch / 4;
    for (int x = 0; x < big->w; ++x) to[x] = from[x / zoom] | 0xFF000000U;
  }
  return big;
}

bool save_ppm(const SDL_Surface* window, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << window->w << ' ' << window->h << "\n255\n";
  for (int y = 0; y < window->h; ++y) {
    for (int x = 0; x < window->w; ++x) {
      const std::uint32_t rgb = platform::Headless::pixel(window, x, y);
      const char bytes[] = {static_cast<char>(rgb >> 16), static_cast<char>(rgb >> 8),
                            static_cast<char>(rgb)};
      out.write(bytes, sizeof bytes);
    }
  }
  return static_cast<bool>(out.flush());
}

int run(const Options& options) {
  platform::Headless backend;
  game::Form1 form;
  backend.load(form);
  for (const Press& key : options.presses) {
    if (backend.ended()) break;
    backend.press(key.code);
    backend.advance(key.after_ms);
  }
  for (const std::string& message : backend.messages())
    std::printf("message: %s\n", message.c_str());
  std::printf("beeps: %d\n", backend.beeps());

  const platform::SurfacePtr window =
      opaque_copy(backend.render(options.scale).get(), options.zoom);
  if (!window) {
    std::fprintf(stderr, "swivlet_render_window: cannot copy the window: %s\n", SDL_GetError());
    return 1;
  }
  const bool saved = options.ppm ? save_ppm(window.get(), options.out)
                                 : platform::Headless::save_png(window.get(), options.out);
  if (!saved) {
    std::fprintf(stderr, "swivlet_render_window: cannot write %s\n", options.out.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse(argc, argv);
  if (!options) {
    std::fputs(usage, stderr);
    return 2;
  }
  try {
    return run(*options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "swivlet_render_window: %s\n", error.what());
    return 1;
  }
}
