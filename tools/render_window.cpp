// swivlet_render_window: draws the game's window after some keys, headless, into a file.
//
// Usage: swivlet_render_window OUT [--scale K] [--zoom Z] [--ppm] [--box N [--titled]]
//                              [KEYCODE[@MS] ...]
//
// Loads the game on the headless backend, presses each virtual-key code in turn (moving the
// virtual clock on by MS milliseconds after it, when given) and writes the window as drawn
// at scale K (179 × 98 × K pixels), enlarged Z times by nearest neighbour, as PNG or, with
// --ppm, as binary PPM. With --box N it writes the N-th message box the game showed instead
// (the first is 1), as a window manager's frame holds it or, with --titled, with the title
// line and frame it draws where there is no window manager, and prints where its OK button
// lies ("ok: X Y W H", pixels from its top-left). Every message box the game showed is
// printed on stdout, one line each ("message: <text>"), then the number of beeps
// ("beeps: N").
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "game/form1.h"
#include "platform/headless/headless.h"
#include "platform/render/image.h"
#include "platform/render/message_box.h"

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
  int box = 0;  // 0: the window
  bool titled = false;
  std::vector<Press> presses;
};

constexpr const char* usage =
    "usage: swivlet_render_window OUT [--scale K] [--zoom Z] [--ppm] [--box N [--titled]]\n"
    "                             [KEYCODE[@MS] ...]\n";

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
    } else if (arg == "--titled") {
      options.titled = true;
    } else if (arg == "--box") {
      if (i + 1 >= argc) return std::nullopt;
      const auto value = number(argv[++i], 1, 100);
      if (!value) return std::nullopt;
      options.box = static_cast<int>(*value);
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

bool save_ppm(const platform::Bitmap& window, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << window.width() << ' ' << window.height() << "\n255\n";
  for (int y = 0; y < window.height(); ++y) {
    for (int x = 0; x < window.width(); ++x) {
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

  if (options.box > static_cast<int>(backend.messages().size())) {
    std::fprintf(stderr, "swivlet_render_window: the game showed no box %d\n", options.box);
    return 1;
  }
  platform::Bitmap picture;
  if (options.box > 0) {
    platform::MessageBox box(backend.messages()[static_cast<std::size_t>(options.box - 1)],
                             options.scale, options.titled);
    const platform::Rect ok = box.ok_button();
    std::printf("ok: %d %d %d %d\n", ok.x, ok.y, ok.w, ok.h);
    picture = box.picture();
  } else {
    picture = backend.render(options.scale);
  }
  const platform::Bitmap window = platform::enlarged(picture, options.zoom);
  const bool saved = options.ppm ? save_ppm(window, options.out)
                                 : platform::Headless::save_png(window, options.out);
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
