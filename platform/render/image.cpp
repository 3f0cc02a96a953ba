// Drawing on plain pixel images: fills, outlines, copies and coverage, all clipped.
#include "platform/render/image.h"

namespace platform {

// Draws into a BitmapView by first cutting the wanted rectangle to the clip and the target's
// bounds, then walking only what remains, so the loops need no test per pixel. outline is built on
// fill; copy and copy_scaled read a Bitmap and force the result opaque, while blend_coverage mixes
// ink into what is already there. enlarged stands apart and returns a bitmap of its own.
void fill(const BitmapView& target, const Rect& rect, Pixel colour, const Rect& clip) {
  const Rect area = rect.intersect(clip).intersect(target.bounds());
  for (int y = area.y; y < area.y + area.h; ++y) {
    Pixel* row = target.row(y);
    std::fill(row + area.x, row + area.x + area.w, colour);
  }
}

void outline(const BitmapView& target, const Rect& rect, int width, Pixel colour,
             const Rect& clip) {
  // The strips overlap at the corners, which is harmless as fill overwrites with the same colour.
  const Rect edges[] = {
      {rect.x, rect.y, rect.w, width},
      {rect.x, rect.y + rect.h - width, rect.w, width},
      {rect.x, rect.y, width, rect.h},
      {rect.x + rect.w - width, rect.y, width, rect.h},
  };
  for (const Rect& edge : edges) fill(target, edge, colour, clip);
}

void copy(const BitmapView& target, const Bitmap& source, const Rect& from, int x, int y,
          const Rect& clip) {
  // Where the source rectangle (cut to the source) lands, cut to the clip and the target.
  const Rect inside = from.intersect({0, 0, source.width(), source.height()});
  // The shift from source to target. With from.x -2 and x 10 it is 12, so source column 0 lands at
  // 12 and the cut-off columns stay undrawn.
  const int dx = x - from.x, dy = y - from.y;
  const Rect landed{inside.x + dx, inside.y + dy, inside.w, inside.h};
  const Rect area = landed.intersect(clip).intersect(target.bounds());
  for (int row = area.y; row < area.y + area.h; ++row) {
    Pixel* to = target.row(row);
    for (int column = area.x; column < area.x + area.w; ++column) {
      to[column] = source.at(column - dx, row - dy) | opaque;
    }
  }
}

void copy_scaled(const BitmapView& target, const Bitmap& source, const Rect& to, const Rect& clip) {
  // Also keeps the divisions by to.h and to.w from dividing by zero.
  if (to.empty() || source.empty()) return;
  const Rect area = to.intersect(clip).intersect(target.bounds());
  for (int row = area.y; row < area.y + area.h; ++row) {
    // Measured from to.y, not area.y, so clipping never shifts the picture. Two source rows onto
    // five give 0, 0, 0, 1, 1.
    const int sy = static_cast<int>(static_cast<long long>(row - to.y) * source.height() / to.h);
    Pixel* line = target.row(row);
    for (int column = area.x; column < area.x + area.w; ++column) {
      const int sx =
          static_cast<int>(static_cast<long long>(column - to.x) * source.width() / to.w);
      line[column] = source.at(sx, sy) | opaque;
    }
  }
}

void blend_coverage(const BitmapView& target, const std::uint8_t* coverage, int width, int height,
                    int x, int y, Pixel ink, const Rect& clip) {
  const Rect area = Rect{x, y, width, height}.intersect(clip).intersect(target.bounds());
  for (int row = area.y; row < area.y + area.h; ++row) {
    Pixel* line = target.row(row);
    // Offset by -x so that target columns index it directly.
    const std::uint8_t* from = coverage + static_cast<std::ptrdiff_t>(row - y) * width - x;
    for (int column = area.x; column < area.x + area.w; ++column) {
      // Skipping zero leaves the pixel's alpha alone too; blend would make it opaque.
      if (from[column] != 0) line[column] = blend(line[column], ink, from[column]);
    }
  }
}

Bitmap enlarged(Bitmap source, int factor) {
  if (factor <= 1 || source.empty()) return source;
  Bitmap big(source.width() * factor, source.height() * factor);
  const std::size_t wide = static_cast<std::size_t>(big.width());
  for (int y = 0; y < source.height(); ++y) {
    // Each row once, each pixel repeated; then the row repeated below it.
    Pixel* row = &big.at(0, y * factor);
    for (int x = 0; x < source.width(); ++x) {
      std::fill_n(row + static_cast<std::ptrdiff_t>(x) * factor, factor, source.at(x, y));
    }
    // Needs the finished row: at factor 3, source row 2 fills row 6, then is copied to 7 and 8.
    for (int copy = 1; copy < factor; ++copy) std::copy_n(row, wide, &big.at(0, y * factor + copy));
  }
  return big;
}

}  // namespace platform
