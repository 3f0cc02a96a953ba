// swivlet_render_window: draws the game's window after some keys, headless, into a file.
//
// Usage: swivlet_render_window OUT [--scale K] [--zoom Z] [--ppm] [--box N [--titled] | --note]
//                              [KEYCODE[@MS] ...]
//        swivlet_render_window --help
//
// Loads the game on the headless backend, presses each virtual-key code in turn (moving the
// virtual clock on by MS milliseconds after it, when given) and writes the window as drawn
// at scale K (179 × 98 × K pixels), enlarged Z times by nearest neighbour, as PNG or, with
// --ppm, as binary PPM. With --box N it writes the N-th message box the game showed instead
// (the first is 1), as a window manager's frame holds it or, with --titled, with the title
// line and frame it draws where there is no window manager, and prints where its OK button
// lies ("ok: X Y W H", pixels from its top-left). Every message box the game showed is
// printed on stdout, one line each ("message: <text>"), then the number of beeps
// ("beeps: N"). With --note it writes the note the desktop shows when a keypad key comes with
// Num Lock off, at scale K, and prints its words ("note: <text>").
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "game/form1.h"
#include "platform/fontconfig/faces.h"
#include "platform/headless/headless_port.h"
#include "platform/render/image.h"
#include "platform/render/message_box.h"
#include "platform/render/note.h"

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
  bool note = false;
  std::vector<Press> presses;
};

constexpr const char* usage =
    "Usage: swivlet_render_window OUT [--scale K] [--zoom Z] [--ppm] [--box N [--titled] |\n"
    "                             --note]\n"
    "                             [KEYCODE[@MS] ...]\n"
    "Draws the game's window, headless, after pressing each virtual-key code in turn, into\n"
    "OUT as PNG (or, with --ppm, as binary PPM).\n"
    "\n"
    "  --scale K    draw at scale K, 1 to 16 (179 x 98 x K pixels)\n"
    "  --zoom Z     enlarge the drawing Z times, 1 to 16, by nearest neighbour\n"
    "  --ppm        write binary PPM instead of PNG\n"
    "  --box N      draw the N-th message box the game showed instead of the window, and\n"
    "               print where its OK button lies (\"ok: X Y W H\")\n"
    "  --titled     draw the box with the title line and frame it has without a window\n"
    "               manager\n"
    "  --note       draw the note shown when a keypad key comes with Num Lock off, and\n"
    "               print its words (\"note: <text>\")\n"
    "  KEYCODE[@MS] a virtual-key code, 1 to 255, then MS milliseconds of the game's clock\n"
    "  --help       show this help and end\n"
    "\n"
    "Prints every message box the game showed (\"message: <text>\"), then the number of\n"
    "beeps (\"beeps: N\").\n";

// What the command line asks for, or why it cannot be done: the one line that says so.
struct Parsed {
  std::optional<Options> options;
  bool help = false;
  std::string error;
};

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

Parsed parse(int argc, char** argv) {
  Options options;
  const auto refuse = [](const std::string& why) { return Parsed{std::nullopt, false, why}; };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return Parsed{std::nullopt, true, ""};
    if (arg == "--ppm") {
      options.ppm = true;
    } else if (arg == "--titled") {
      options.titled = true;
    } else if (arg == "--note") {
      options.note = true;
    } else if (arg == "--box" || arg == "--scale" || arg == "--zoom") {
      if (i + 1 >= argc) return refuse(arg + " needs a value");
      const auto value = arg == "--box" ? number(argv[++i], 1, 100) : number(argv[++i], 1, 16);
      if (!value) {
        return refuse(arg + (arg == "--box" ? " takes 1 to 100" : " takes 1 to 16") + ", not '" +
                      argv[i] + "'");
      }
      (arg == "--box"     ? options.box
       : arg == "--scale" ? options.scale
                          : options.zoom) = static_cast<int>(*value);
    } else if (arg.starts_with("-")) {
      return refuse("unknown option '" + arg + "'");
    } else if (options.out.empty()) {
      options.out = arg;
    } else if (const auto key = press(arg)) {
      options.presses.push_back(*key);
    } else {
      return refuse("not a key code 1 to 255 with an optional @MS: '" + arg + "'");
    }
  }
  if (options.out.empty()) return refuse("no output file given");
  return Parsed{options, false, ""};
}

bool save_ppm(const platform::Bitmap& window, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << window.width() << ' ' << window.height() << "\n255\n";
  for (int y = 0; y < window.height(); ++y) {
    for (int x = 0; x < window.width(); ++x) {
      const std::uint32_t rgb = platform::HeadlessPort::pixel(window, x, y);
      const char bytes[] = {static_cast<char>(rgb >> 16), static_cast<char>(rgb >> 8),
                            static_cast<char>(rgb)};
      out.write(bytes, sizeof bytes);
    }
  }
  return static_cast<bool>(out.flush());
}

int run(const Options& options) {
  platform::FontconfigFaces faces;
  platform::HeadlessPort backend{faces};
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
  if (options.note) {
    std::printf("note: %s\n", platform::Note::num_lock_off);
    picture = platform::Note(faces, platform::Note::num_lock_off, options.scale).picture();
  } else if (options.box > 0) {
    platform::MessageBox box(faces, backend.messages()[static_cast<std::size_t>(options.box - 1)],
                             options.scale, options.titled);
    const platform::Rect ok = box.ok_button();
    std::printf("ok: %d %d %d %d\n", ok.x, ok.y, ok.w, ok.h);
    picture = box.picture();
  } else {
    picture = backend.render(options.scale);
  }
  const platform::Bitmap window = platform::enlarged(picture, options.zoom);
  const bool saved = options.ppm ? save_ppm(window, options.out)
                                 : platform::HeadlessPort::save_png(window, options.out);
  if (!saved) {
    std::fprintf(stderr, "swivlet_render_window: cannot write %s\n", options.out.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Parsed parsed = parse(argc, argv);
  if (parsed.help) return std::fputs(usage, stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
  if (!parsed.options) {
    std::fprintf(stderr, "swivlet_render_window: %s (--help shows the usage)\n",
                 parsed.error.c_str());
    return 2;
  }
  try {
    return run(*parsed.options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "swivlet_render_window: %s\n", error.what());
    return 1;
  }
}
