// Bitmaps: the runtime's own plain pixel images, what the renderer draws into and the decoder
// decodes to, on every backend.
//
// A pixel is 32 bits, 0xAARRGGBB in the machine's own byte order (so in memory B, G, R, A on
// a little-endian machine: what X servers and browsers' BGRA canvases call 32-bit pixels).
// Everything here is plain integer arithmetic, so a picture comes out bit for bit the same
// on every backend, compiler and processor.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

using Pixel = std::uint32_t;

inline constexpr Pixel opaque = 0xFF000000U;

// 0xFFRRGGBB from its channels.
[[nodiscard]] constexpr Pixel rgb(unsigned red, unsigned green, unsigned blue) {
  return opaque | ((red & 0xFFU) << 16) | ((green & 0xFFU) << 8) | (blue & 0xFFU);
}

// `ink` (its alpha ignored) laid over `under` with a coverage of 0 … 255, each channel
// rounded to the nearest: coverage 0 leaves `under`, 255 gives `ink`. The result is opaque.
[[nodiscard]] constexpr Pixel blend(Pixel under, Pixel ink, unsigned coverage) {
  const unsigned a = coverage & 0xFFU;
  Pixel out = opaque;
  for (int shift = 0; shift < 24; shift += 8) {
    const unsigned s = (ink >> shift) & 0xFFU;
    const unsigned d = (under >> shift) & 0xFFU;
    out |= ((s * a + d * (255U - a) + 127U) / 255U) << shift;
  }
  return out;
}

// A rectangle in pixels; empty when either side is not positive.
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;

  [[nodiscard]] bool empty() const { return w <= 0 || h <= 0; }
  [[nodiscard]] bool contains(int px, int py) const {
    return px >= x && py >= y && px < x + w && py < y + h;
  }
  [[nodiscard]] Rect intersect(const Rect& other) const {
    const int left = std::max(x, other.x), top = std::max(y, other.y);
    const int right = std::min(x + w, other.x + other.w);
    const int bottom = std::min(y + h, other.y + other.h);
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Pixels someone else owns (a bitmap, a window's surface): rows of `width` pixels, each
// `pitch` bytes after the one before.
struct BitmapView {
  Pixel* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;  // bytes from one row to the next

  [[nodiscard]] Pixel* row(int y) const {
    return reinterpret_cast<Pixel*>(reinterpret_cast<std::byte*>(pixels) +
                                    static_cast<std::ptrdiff_t>(y) * pitch);
  }
  [[nodiscard]] Pixel& at(int x, int y) const { return row(y)[x]; }
  [[nodiscard]] Rect bounds() const { return {0, 0, width, height}; }
};

// A bitmap that owns its pixels, rows packed.
class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(int width, int height, Pixel fill = 0)
      : width_(std::max(width, 0)),
        height_(std::max(height, 0)),
        pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill) {}

  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  [[nodiscard]] bool empty() const { return pixels_.empty(); }
  [[nodiscard]] Pixel at(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)];
  }
  [[nodiscard]] Pixel& at(int x, int y) {
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)];
  }
  [[nodiscard]] const std::vector<Pixel>& pixels() const { return pixels_; }
  // A view for drawing; valid while the image lives and keeps its size.
  [[nodiscard]] BitmapView view() {
    return {pixels_.data(), width_, height_, static_cast<int>(width_ * sizeof(Pixel))};
  }

  friend bool operator==(const Bitmap&, const Bitmap&) = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Pixel> pixels_;
};

// Drawing primitives, each clipped to `clip` and to the target.
void fill(const BitmapView& target, const Rect& rect, Pixel colour, const Rect& clip);
inline void fill(const BitmapView& target, const Rect& rect, Pixel colour) {
  fill(target, rect, colour, target.bounds());
}
// A rectangle's outline, `width` pixels thick, inside the rectangle.
void outline(const BitmapView& target, const Rect& rect, int width, Pixel colour, const Rect& clip);
// Copies `from` of the source to (x, y) of the target, made opaque.
void copy(const BitmapView& target, const Bitmap& source, const Rect& from, int x, int y,
          const Rect& clip);
// The whole source stretched (or shrunk) onto `to` by nearest neighbour, made opaque.
void copy_scaled(const BitmapView& target, const Bitmap& source, const Rect& to, const Rect& clip);
// `width` × `height` coverage values (0 … 255, rows packed) laid in `ink` over the target
// with their top-left at (x, y).
void blend_coverage(const BitmapView& target, const std::uint8_t* coverage, int width, int height,
                    int x, int y, Pixel ink, const Rect& clip);
// The image enlarged `factor` times by nearest neighbour.
[[nodiscard]] Bitmap enlarged(Bitmap source, int factor);

}  // namespace platform
