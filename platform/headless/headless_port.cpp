// The headless backend.
#include "platform/headless/headless_port.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/platform_error.h"

namespace platform {

HeadlessPort::HeadlessPort(FaceSource& faces) : faces_(faces) {}
HeadlessPort::~HeadlessPort() = default;

void HeadlessPort::load(Form& form) {
  form_ = &form;
  driver_.load(form);
}

void HeadlessPort::advance(Milliseconds ms) {
  const Milliseconds target = now_ + ms;
  Runtime& runtime = driver_.runtime();
  // While a message box is open the loop delivers nothing: time only passes.
  while (!runtime.ended() && !runtime.modal()) {
    const auto wake = runtime.next_wake();
    if (!wake || *wake > target) break;
    now_ = std::max(now_, *wake);
    driver_.step();
  }
  now_ = std::max(now_, target);
}

void HeadlessPort::press(Integer key_code, Integer shift) {
  // While a message box is open the key is the box's, which lets it go.
  if (driver_.runtime().modal()) return;
  waiting_.push_back(
      {.kind = Input::Kind::key_down, .arrival = now_, .key = key_code, .shift = shift});
  driver_.step();
}

std::optional<Input> HeadlessPort::take() {
  if (waiting_.empty()) return std::nullopt;
  const Input input = waiting_.front();
  waiting_.pop_front();
  return input;
}

void HeadlessPort::present() {
  ++repaints_;
  if (on_output) on_output("frame", {});
}

void HeadlessPort::beep() {
  ++beeps_;
  if (on_output) on_output("beep", {});
}

namespace {

// A box that is only recorded: it closes when the test's on_message returns.
class RecordedBox final : public BoxView {
 public:
  MessageBox* rules() override { return nullptr; }
  std::optional<Input> next() override { return Input{.kind = Input::Kind::close}; }
  bool paint() override { return true; }
};

}  // namespace

std::unique_ptr<BoxView> HeadlessPort::open_box(const std::string& text) {
  messages_.push_back(text);
  if (on_output) on_output("box", text);
  if (on_message) on_message(text);
  return std::make_unique<RecordedBox>();
}

Bitmap HeadlessPort::render(int scale) {
  if (form_ == nullptr) throw PlatformError("nothing to render: no form is loaded");
  if (!renderer_ || renderer_->scale() != scale)
    renderer_ = std::make_unique<Renderer>(faces_, scale);
  Bitmap window(renderer_->window_width(*form_), renderer_->window_height(*form_));
  renderer_->draw(*form_, window.view());
  return window;
}

std::uint32_t HeadlessPort::pixel(const Bitmap& bitmap, int x, int y) {
  if (x < 0 || y < 0 || x >= bitmap.width() || y >= bitmap.height()) {
    throw std::out_of_range("pixel " + std::to_string(x) + "," + std::to_string(y) +
                            " lies outside the window");
  }
  return bitmap.at(x, y) & 0xFFFFFFU;
}

namespace {

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back((value >> shift) & 0xFFU);
}

// A PNG chunk: length, type, data and the CRC of type and data.
void chunk(std::vector<std::uint8_t>& out, const char (&type)[5],
           const std::vector<std::uint8_t>& data) {
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t from = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const auto crc = crc32(0, out.data() + from, static_cast<uInt>(out.size() - from));
  put_be32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

// zlib does the compression: FreeType already brings it into every build of the game, where
// libpng would be a library more for the sake of one tool and the tests.
bool HeadlessPort::save_png(const Bitmap& bitmap, const std::string& path) {
  if (bitmap.empty()) return false;
  // Each row: filter type 0 (none), then R, G, B.
  std::vector<std::uint8_t> raw;
  raw.reserve(static_cast<std::size_t>(bitmap.height()) * (1 + 3 * bitmap.width()));
  for (int y = 0; y < bitmap.height(); ++y) {
    raw.push_back(0);
    for (int x = 0; x < bitmap.width(); ++x) {
      const Pixel p = bitmap.at(x, y);
      raw.insert(raw.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                             static_cast<std::uint8_t>(p)});
    }
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    return false;
  }
  packed.resize(packed_size);

  std::vector<std::uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  put_be32(header, static_cast<std::uint32_t>(bitmap.width()));
  put_be32(header, static_cast<std::uint32_t>(bitmap.height()));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
  chunk(file, "IHDR", header);
  chunk(file, "IDAT", packed);
  chunk(file, "IEND", {});
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace platform
