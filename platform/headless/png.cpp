// The headless port's PNG files, apart from the port itself: the page plays replays on the
// headless port and has no zlib.
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless/headless_port.h"

namespace platform {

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
