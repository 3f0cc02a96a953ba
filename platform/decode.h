// Decoding the program's own pictures: GIF (the backgrounds) and ICO (the window icon).
//
// These two small decoders spare the game SDL_image, which loads the PNG, JPEG, TIFF and WebP
// libraries with it: about 0.7 MB of resident memory and seven libraries to load at start-up,
// for formats the game never reads.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform_error.h"
#include "platform/sdl_handles.h"

namespace platform {

namespace decode_detail {

[[noreturn]] inline void damaged(const char* format) {
  throw PlatformError(std::string("cannot decode a picture: damaged ") + format + " file");
}

// Reads a file front to back; reading past its end is an error.
class Reader {
 public:
  Reader(std::span<const std::uint8_t> file, const char* format) : file_(file), format_(format) {}

  std::uint8_t byte() {
    if (at_ >= file_.size()) damaged(format_);
    return file_[at_++];
  }
  unsigned u16() {
    const unsigned low = byte();
    return low | (unsigned{byte()} << 8);
  }
  std::uint32_t u32() {
    const std::uint32_t low = u16();
    return low | (std::uint32_t{u16()} << 16);
  }
  void skip(std::size_t count) {
    if (count > file_.size() - at_) damaged(format_);
    at_ += count;
  }
  void seek(std::size_t offset) {
    if (offset > file_.size()) damaged(format_);
    at_ = offset;
  }

 private:
  std::span<const std::uint8_t> file_;
  const char* format_;
  std::size_t at_ = 0;
};

inline SurfacePtr make_surface(int width, int height) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    throw PlatformError("cannot decode a picture: it has no size");
  }
  SurfacePtr surface{
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888)};
  if (!surface) throw PlatformError(std::string("cannot make a surface: ") + SDL_GetError());
  return surface;
}

inline Uint32* row_of(SDL_Surface* surface, int y) {
  return reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) +
                                   static_cast<long>(y) * surface->pitch);
}

using Palette = std::vector<Uint32>;  // 0xAARRGGBB, opaque

inline Palette read_gif_colours(Reader& in, unsigned count) {
  Palette colours(count);
  for (Uint32& colour : colours) {
    const Uint32 r = in.byte(), g = in.byte(), b = in.byte();
    colour = 0xFF000000U | (r << 16) | (g << 8) | b;
  }
  return colours;
}

// The LZW-coded colour indices of one frame, width × height of them in stored order.
inline std::vector<std::uint8_t> read_gif_indices(Reader& in, std::size_t count) {
  const unsigned minimum = in.byte();
  if (minimum < 2 || minimum > 11) damaged("GIF");
  const unsigned clear = 1U << minimum;
  const unsigned end = clear + 1;

  std::array<std::uint16_t, 4096> prefix{};
  std::array<std::uint8_t, 4096> suffix{};
  std::array<std::uint8_t, 4096> first{};  // each code's first index
  std::array<std::uint8_t, 4097> stack{};
  for (unsigned code = 0; code < clear; ++code) {
    suffix[code] = first[code] = static_cast<std::uint8_t>(code);
  }

  std::vector<std::uint8_t> indices;
  indices.reserve(count);
  unsigned width = minimum + 1;
  unsigned next = clear + 2;
  int previous = -1;
  std::uint32_t bits = 0;
  unsigned held = 0;
  bool ended = false;
  for (unsigned block = in.byte(); block != 0; block = in.byte()) {
    for (unsigned i = 0; i < block; ++i) {
      bits |= std::uint32_t{in.byte()} << held;
      held += 8;
      while (!ended && held >= width) {
        const unsigned code = bits & ((1U << width) - 1);
        bits >>= width;
        held -= width;
        if (code == clear) {
          width = minimum + 1;
          next = clear + 2;
          previous = -1;
          continue;
        }
        if (code == end) {
          ended = true;
          break;
        }
        if (previous < 0) {
          if (code >= clear) damaged("GIF");
          indices.push_back(static_cast<std::uint8_t>(code));
          previous = static_cast<int>(code);
          continue;
        }
        if (code > next || (code == next && next >= 4096)) damaged("GIF");
        // A code not yet in the table is the previous string and its own first index.
        const unsigned known = code < next ? code : static_cast<unsigned>(previous);
        std::size_t depth = 0;
        if (code == next) stack[depth++] = first[previous];
        for (unsigned walk = known;; walk = prefix[walk]) {
          stack[depth++] = suffix[walk];
          if (walk < clear) break;
        }
        while (depth > 0) indices.push_back(stack[--depth]);
        if (next < 4096) {
          prefix[next] = static_cast<std::uint16_t>(previous);
          suffix[next] = first[known];
          first[next] = first[previous];
          ++next;
          if (next == (1U << width) && width < 12) ++width;
        }
        previous = static_cast<int>(code);
      }
    }
  }
  if (indices.size() < count) damaged("GIF");
  indices.resize(count);
  return indices;
}

inline SurfacePtr decode_gif(std::span<const std::uint8_t> file) {
  Reader in(file, "GIF");
  in.skip(6);  // GIF87a or GIF89a
  in.skip(4);  // the logical screen's size: the frame's own size is the picture's
  const unsigned screen = in.byte();
  in.skip(2);  // background colour, aspect
  Palette global;
  if ((screen & 0x80) != 0) global = read_gif_colours(in, 2U << (screen & 7));

  int transparent = -1;
  for (;;) {
    const unsigned introducer = in.byte();
    if (introducer == 0x21) {  // an extension: only the graphic control one matters
      const unsigned label = in.byte();
      if (label == 0xF9) {
        const unsigned size = in.byte();
        if (size < 4) damaged("GIF");
        const unsigned flags = in.byte();
        in.skip(2);  // delay
        const unsigned index = in.byte();
        in.skip(size - 4);
        transparent = (flags & 1) != 0 ? static_cast<int>(index) : -1;
      }
      for (unsigned block = in.byte(); block != 0; block = in.byte()) in.skip(block);
    } else if (introducer == 0x2C) {
      break;
    } else {
      damaged("GIF");  // the trailer, or anything else, before any frame
    }
  }

  in.skip(4);  // the frame's place on the logical screen
  const int width = static_cast<int>(in.u16());
  const int height = static_cast<int>(in.u16());
  const unsigned frame = in.byte();
  const Palette local = (frame & 0x80) != 0 ? read_gif_colours(in, 2U << (frame & 7)) : Palette{};
  const Palette& colours = local.empty() ? global : local;
  if (colours.empty()) damaged("GIF");

  SurfacePtr surface = make_surface(width, height);
  const auto indices =
      read_gif_indices(in, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // Interlaced frames store every eighth row from 0, every eighth from 4, every fourth
  // from 2, then every second from 1.
  std::vector<int> rows;
  if ((frame & 0x40) != 0) {
    for (const auto& [from, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
      for (int y = from; y < height; y += step) rows.push_back(y);
    }
  } else {
    for (int y = 0; y < height; ++y) rows.push_back(y);
  }
  std::size_t at = 0;
  for (const int y : rows) {
    Uint32* row = row_of(surface.get(), y);
    for (int x = 0; x < width; ++x, ++at) {
      const unsigned index = indices[at];
      const Uint32 colour = index < colours.size() ? colours[index] : 0xFF000000U;
      row[x] = static_cast<int>(index) == transparent ? colour & 0x00FFFFFFU : colour;
    }
  }
  return surface;
}

inline SurfacePtr decode_ico(std::span<const std::uint8_t> file) {
  Reader in(file, "ICO");
  in.skip(4);  // reserved, type
  const unsigned count = in.u16();
  // The largest icon (a width of 0 means 256), the deepest of equally large ones.
  unsigned best_size = 0, best_depth = 0;
  std::uint32_t best_offset = 0;
  for (unsigned i = 0; i < count; ++i) {
    const unsigned size = in.byte();
    in.skip(5);  // height, colours, reserved, planes
    const unsigned depth = in.u16();
    in.skip(4);  // bytes
    const std::uint32_t offset = in.u32();
    const unsigned width = size == 0 ? 256 : size;
    if (width > best_size || (width == best_size && depth > best_depth)) {
      best_size = width;
      best_depth = depth;
      best_offset = offset;
    }
  }
  if (count == 0) damaged("ICO");

  in.seek(best_offset);
  const std::uint32_t header = in.u32();
  if (header < 40) throw PlatformError("cannot decode a picture: only BMP icons are read");
  const int width = static_cast<int>(in.u32());
  const int height = static_cast<int>(in.u32()) / 2;  // the colours, then the mask
  in.skip(2);                                         // planes
  const unsigned depth = in.u16();
  const std::uint32_t compression = in.u32();
  in.skip(12);  // image size, resolution
  const std::uint32_t used = in.u32();
  in.skip(header - 36);
  if (compression != 0 || (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32)) {
    damaged("ICO");
  }
  Palette colours(depth <= 8 ? (used != 0 ? used : 1U << depth) : 0);
  for (Uint32& colour : colours) {
    const Uint32 b = in.byte(), g = in.byte(), r = in.byte();
    in.skip(1);
    colour = 0xFF000000U | (r << 16) | (g << 8) | b;
  }

  SurfacePtr surface = make_surface(width, height);
  const std::size_t stride = (static_cast<std::size_t>(width) * depth + 31) / 32 * 4;
  std::vector<std::uint8_t> line(stride);
  for (int y = height - 1; y >= 0; --y) {  // rows are stored bottom up
    for (std::uint8_t& byte : line) byte = in.byte();
    Uint32* row = row_of(surface.get(), y);
    for (int x = 0; x < width; ++x) {
      const std::size_t bit = static_cast<std::size_t>(x) * depth;
      if (depth <= 8) {
        const unsigned shift = 8 - depth - bit % 8;
        const unsigned index = (line[bit / 8] >> shift) & ((1U << depth) - 1);
        row[x] = index < colours.size() ? colours[index] : 0xFF000000U;
      } else {
        const std::uint8_t* pixel = line.data() + bit / 8;
        const Uint32 alpha = depth == 32 ? pixel[3] : 0xFFU;
        row[x] = (alpha << 24) | (Uint32{pixel[2]} << 16) | (Uint32{pixel[1]} << 8) | pixel[0];
      }
    }
  }
  // The mask: a set bit leaves the pixel out. Icons of 32 bits carry their own alpha.
  if (depth < 32) {
    std::vector<std::uint8_t> mask((static_cast<std::size_t>(width) + 31) / 32 * 4);
    for (int y = height - 1; y >= 0; --y) {
      for (std::uint8_t& byte : mask) byte = in.byte();
      Uint32* row = row_of(surface.get(), y);
      for (int x = 0; x < width; ++x) {
        if (((mask[static_cast<std::size_t>(x) / 8] >> (7 - x % 8)) & 1) != 0)
          row[x] &= 0x00FFFFFFU;
      }
    }
  }
  return surface;
}

}  // namespace decode_detail

// The image of a GIF file (its first frame) or of an ICO file (its largest icon), as an
// ARGB8888 surface: a GIF's transparent colour and an icon's masked pixels have alpha 0.
// Throws PlatformError for any other format and for a damaged file.
inline SurfacePtr decode_picture(std::span<const std::uint8_t> file) {
  using namespace decode_detail;
  if (file.size() >= 6 && file[0] == 'G' && file[1] == 'I' && file[2] == 'F') {
    return decode_gif(file);
  }
  if (file.size() >= 6 && file[0] == 0 && file[1] == 0 && file[2] == 1 && file[3] == 0) {
    return decode_ico(file);
  }
  throw PlatformError("cannot decode a picture: neither GIF nor ICO");
}

}  // namespace platform
