// The files of glyphs: their layout, and the coding of the glyphs' coverage.
//
// Layout: unsigned numbers as LEB128, signed ones zigzagged first. The number of faces, then
// for each face: bold, kerning, pixels, ascent, height; the code point ranges it was drawn
// for (the first point after the last range's end, the length less one); the map by code
// point (the step from the last point, the glyph index); the glyphs by index (the step from
// the last index, then box left, top, width, rows, advance, left and right side deltas, left,
// top, width, rows); the kerning pairs by pair (the step from the last pair, the kerning).
// After the last face, the length of the rest of the file, and in it the coverage of every
// face's glyphs in turn, row by row, range coded.
#include "platform/web/glyph_file.h"

#include <algorithm>
#include <array>

#include "platform/core/platform_error.h"

namespace platform::glyphs {

namespace {

[[noreturn]] void cut_short() {
  throw PlatformError("a file of glyphs is cut short");
}

class Writer {
 public:
  void number(unsigned long long value) {
    do {
      const auto low = static_cast<char>(value & 0x7F);
      value >>= 7;
      bytes_.push_back(static_cast<char>(low | (value != 0 ? 0x80 : 0)));
    } while (value != 0);
  }
  void signed_number(long long value) {
    number(value < 0 ? (static_cast<unsigned long long>(-(value + 1)) << 1) | 1
                     : static_cast<unsigned long long>(value) << 1);
  }
  void byte(std::uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
  void bytes(const std::string& more) { bytes_ += more; }
  std::string take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

// Reads numbers in turn; past the end, or at a number no file holds, it reads zeros from then
// on and is `short` (one check at the end rather than one at each number).
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint32_t number() {
    std::uint32_t value = 0;
    for (int shift = 0; at_ < size_ && shift <= 28; shift += 7) {
      const std::uint8_t next = data_[at_++];
      value |= static_cast<std::uint32_t>(next & 0x7F) << shift;
      if ((next & 0x80) == 0) return value;
    }
    return fail();
  }
  std::int32_t signed_number() {
    const std::uint32_t value = number();
    return (value & 1) != 0 ? -static_cast<std::int32_t>(value >> 1) - 1
                            : static_cast<std::int32_t>(value >> 1);
  }
  int small() {
    const std::int32_t value = signed_number();
    if (value < -(1 << 24) || value > (1 << 24))
      return static_cast<int>(fail());  // no glyph is that large
    return static_cast<int>(value);
  }
  // A count of things that each take at least one byte.
  std::size_t count() {
    const std::uint32_t value = number();
    return value > size_ - at_ ? static_cast<std::size_t>(fail()) : static_cast<std::size_t>(value);
  }
  // The next byte; past the end, zeros (the coder reads a few bytes ahead).
  std::uint8_t next_or_zero() { return at_ < size_ ? data_[at_++] : 0; }
  [[nodiscard]] std::size_t left() const { return size_ - at_; }
  [[nodiscard]] bool cut() const { return short_; }
  std::uint32_t fail() {
    short_ = true;
    at_ = size_;
    return 0;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  bool short_ = false;
};

// A binary range coder with adaptive probabilities of 11 bits.
constexpr unsigned probability_bits = 11;
constexpr std::uint16_t even = 1U << (probability_bits - 1);
constexpr unsigned adapt = 4;
constexpr std::uint32_t top = 1U << 24;

class Encoder {
 public:
  explicit Encoder(Writer& out) : out_(out) {}
  void bit(std::uint16_t& probability, bool one) {
    const std::uint32_t bound = (range_ >> probability_bits) * probability;
    if (!one) {
      range_ = bound;
      probability = static_cast<std::uint16_t>(probability +
                                               (((1U << probability_bits) - probability) >> adapt));
    } else {
      low_ += bound;
      range_ -= bound;
      probability = static_cast<std::uint16_t>(probability - (probability >> adapt));
    }
    while (range_ < top) {
      range_ <<= 8;
      shift();
    }
  }
  void finish() {
    for (int i = 0; i < 5; ++i) shift();
  }

 private:
  void shift() {
    if (static_cast<std::uint32_t>(low_) < 0xFF000000U || (low_ >> 32) != 0) {
      const auto carry = static_cast<std::uint8_t>(low_ >> 32);
      std::uint8_t pending = cache_;
      do {
        out_.byte(static_cast<std::uint8_t>(pending + carry));
        pending = 0xFF;
      } while (--pending_count_ != 0);
      cache_ = static_cast<std::uint8_t>(low_ >> 24);
    }
    ++pending_count_;
    low_ = (low_ & 0x00FFFFFFU) << 8;
  }
  Writer& out_;
  std::uint64_t low_ = 0;
  std::uint32_t range_ = 0xFFFFFFFFU;
  std::uint8_t cache_ = 0;
  std::uint64_t pending_count_ = 1;
};

class Decoder {
 public:
  explicit Decoder(Reader& in) : in_(in) {
    for (int i = 0; i < 5; ++i) code_ = (code_ << 8) | in_.next_or_zero();
  }
  bool bit(std::uint16_t& probability) {
    const std::uint32_t bound = (range_ >> probability_bits) * probability;
    bool one = false;
    if (code_ < bound) {
      range_ = bound;
      probability = static_cast<std::uint16_t>(probability +
                                               (((1U << probability_bits) - probability) >> adapt));
    } else {
      code_ -= bound;
      range_ -= bound;
      probability = static_cast<std::uint16_t>(probability - (probability >> adapt));
      one = true;
    }
    while (range_ < top) {
      range_ <<= 8;
      code_ = (code_ << 8) | in_.next_or_zero();
    }
    return one;
  }

 private:
  Reader& in_;
  std::uint32_t code_ = 0;
  std::uint32_t range_ = 0xFFFFFFFFU;
};

// What a pixel's neighbours tell of it. Each pixel is first told empty or not, then full or
// not, both in the context of its six nearest coded neighbours (each empty, grey or full);
// a grey one then as the grey above it or beside it, or else by its eight bits, the high
// ones in the context of the neighbours' mean.
class Model {
 public:
  Model() {
    empty_.fill(even);
    full_.fill(even);
    like_above_.fill(even);
    like_left_.fill(even);
    high_.fill(even);
    low_.fill(even);
  }

  // Codes one glyph's coverage (`width` × `rows`) through `code`, a function of a
  // probability and, when encoding, the bit; it returns the bit.
  template <typename Code>
  void plane(std::uint8_t* pixels, int width, int rows, Code&& code) {
    const auto at = [&](int x, int y) -> int {
      return x < 0 || y < 0 || x >= width ? 0 : pixels[static_cast<std::size_t>(y * width + x)];
    };
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < width; ++x) {
        std::uint8_t& pixel = pixels[static_cast<std::size_t>(y * width + x)];
        const int left = at(x - 1, y), above = at(x, y - 1), above_left = at(x - 1, y - 1);
        const int above_right = at(x + 1, y - 1);
        const int near = kind(left) + 3 * kind(above) + 9 * kind(above_left) +
                         27 * kind(above_right) + 81 * kind(at(x - 2, y)) +
                         243 * kind(at(x, y - 2));
        if (!code(empty_[near], pixel != 0)) {
          pixel = 0;
          continue;
        }
        if (code(full_[near], pixel == 255)) {
          pixel = 255;
          continue;
        }
        if (kind(above) == 1 &&
            code(like_above_[kind(left) + 3 * kind(above_left) + 9 * kind(above_right)],
                 pixel == above)) {
          pixel = static_cast<std::uint8_t>(above);
          continue;
        }
        if (kind(left) == 1 &&
            code(like_left_[kind(above) + 3 * kind(above_left)], pixel == left)) {
          pixel = static_cast<std::uint8_t>(left);
          continue;
        }
        const int mean = (left + above) >> 5;  // 0 … 15
        const int corner = kind(above_left) * 3 + kind(above_right);
        unsigned node = 1;
        for (int bit = 7; bit >= 0; --bit) {
          const bool one = ((pixel >> bit) & 1) != 0;
          std::uint16_t& probability =
              bit >= 4 ? high_[static_cast<std::size_t>((mean * 9 + corner) * 16) + node]
                       : low_[node];
          node = (node << 1) | (code(probability, one) ? 1U : 0U);
        }
        pixel = static_cast<std::uint8_t>(node & 0xFF);
      }
    }
  }

 private:
  static int kind(int value) { return value == 0 ? 0 : value == 255 ? 2 : 1; }
  std::array<std::uint16_t, 729> empty_{}, full_{};
  std::array<std::uint16_t, 27> like_above_{};
  std::array<std::uint16_t, 9> like_left_{};
  std::array<std::uint16_t, 16 * 9 * 16> high_{};
  std::array<std::uint16_t, 256> low_{};
};

}  // namespace

bool StoredFace::drawn(char32_t point) const {
  for (const auto& [first, last] : drawn_for) {
    if (first <= point && point <= last) return true;
  }
  return false;
}

unsigned StoredFace::index(char32_t point) const {
  const auto found = std::lower_bound(
      map.begin(), map.end(), point, [](const auto& entry, char32_t p) { return entry.first < p; });
  return found != map.end() && found->first == point ? found->second : 0;
}

void not_drawn(const StoredFace& face, char32_t point) {
  std::string code = "U+";
  for (int shift = point > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4)
    code += "0123456789ABCDEF"[(point >> shift) & 0xF];
  throw PlatformError("the page has no glyph for " + code + " in DejaVu Sans" +
                      (face.bold ? " Bold" : "") + " at " + std::to_string(face.pixels) + " px");
}

bool StoredFace::holds(const StoredFace& other) const {
  for (const auto& [first, last] : other.drawn_for) {
    bool held = false;
    for (const auto& [from, to] : drawn_for) held = held || (from <= first && last <= to);
    if (!held) return false;
  }
  return true;
}

void add(Faces& faces, const std::uint8_t* data, std::size_t size) {
  for (StoredFace& face : read_file(data, size)) {
    const auto same = std::find_if(faces.begin(), faces.end(), [&face](const auto& had) {
      return had->bold == face.bold && had->pixels == face.pixels;
    });
    if (same == faces.end()) {
      faces.push_back(std::make_unique<StoredFace>(std::move(face)));
    } else if (face.holds(**same)) {
      **same = std::move(face);
    } else if (!(*same)->holds(face)) {
      // (A face the page has with every character of the new one already, from a text file
      // taken before a box file of another scale, stays as it is.)
      throw PlatformError("two files of glyphs hold different characters of one face");
    }
  }
}

bool drawn(const Faces& faces, const std::string& text) {
  for (const auto& face : faces) {
    if (face->bold) continue;
    for (const char byte : text) {
      const auto point = static_cast<unsigned char>(byte);
      if (point == '\n' || point == '\r') continue;  // line breaks, not drawn
      if (point >= 0x80 || !face->drawn(point)) return false;
    }
  }
  return true;
}

std::string write_file(const std::vector<StoredFace>& faces) {
  Writer out;
  out.number(faces.size());
  for (const StoredFace& face : faces) {
    for (const long value : {long{face.bold}, long{face.kerning}, long{face.pixels},
                             long{face.ascent}, long{face.height}}) {
      out.signed_number(value);
    }
    out.number(face.drawn_for.size());
    char32_t after = 0;
    for (const auto& [first, last] : face.drawn_for) {
      if (first < after || last < first) throw PlatformError("ranges out of order");
      out.number(first - after);
      out.number(last - first);
      after = last + 1;
    }
    out.number(face.map.size());
    char32_t point = 0;
    for (const auto& [next, index] : face.map) {
      out.number(next - point);
      out.number(index);
      point = next;
    }
    out.number(face.glyphs.size());
    unsigned index = 0;
    for (const auto& [next, glyph] : face.glyphs) {
      out.number(next - index);
      index = next;
      for (const long value :
           {long{glyph.box_left}, long{glyph.box_top}, long{glyph.box_width}, long{glyph.box_rows},
            glyph.advance, glyph.lsb_delta, glyph.rsb_delta, long{glyph.left}, long{glyph.top},
            long{glyph.width}, long{glyph.rows}}) {
        out.signed_number(value);
      }
    }
    out.number(face.pairs.size());
    std::uint32_t pair = 0;
    for (const auto& [next, x] : face.pairs) {
      out.number(next - pair);
      out.signed_number(x);
      pair = next;
    }
  }
  Model model;
  Writer coded;
  Encoder encoder(coded);
  const auto code = [&encoder](std::uint16_t& probability, bool one) {
    encoder.bit(probability, one);
    return one;
  };
  for (const StoredFace& face : faces) {
    for (const auto& [index, glyph] : face.glyphs) {
      std::vector<std::uint8_t> pixels = glyph.coverage;
      if (pixels.size() != static_cast<std::size_t>(std::max(0, glyph.width * glyph.rows)))
        throw PlatformError("a glyph's coverage is not its size");
      model.plane(pixels.data(), glyph.width, glyph.rows, code);
    }
  }
  encoder.finish();
  const std::string stream = coded.take();
  out.number(stream.size());
  out.bytes(stream);
  return out.take();
}

std::vector<StoredFace> read_file(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  std::vector<StoredFace> faces(in.count());
  for (StoredFace& face : faces) {
    face.bold = in.small() != 0;
    face.kerning = in.small() != 0;
    face.pixels = in.small();
    face.ascent = in.small();
    face.height = in.small();
    char32_t after = 0;
    face.drawn_for.resize(in.count());
    for (auto& [first, last] : face.drawn_for) {
      first = after + static_cast<char32_t>(in.number());
      last = first + static_cast<char32_t>(in.number());
      after = last + 1;
    }
    char32_t point = 0;
    face.map.resize(in.count());
    for (auto& [next, index] : face.map) {
      next = point + static_cast<char32_t>(in.number());
      index = static_cast<unsigned>(in.number());
      point = next;
    }
    unsigned index = 0;
    for (std::size_t count = in.count(); count > 0; --count) {
      index += static_cast<unsigned>(in.number());
      Glyph& glyph = face.glyphs[index];
      glyph.box_left = in.small();
      glyph.box_top = in.small();
      glyph.box_width = in.small();
      glyph.box_rows = in.small();
      glyph.advance = in.small();
      glyph.lsb_delta = in.small();
      glyph.rsb_delta = in.small();
      glyph.left = in.small();
      glyph.top = in.small();
      glyph.width = in.small();
      glyph.rows = in.small();
      if (glyph.width < 0 || glyph.rows < 0 || glyph.width > 4096 || glyph.rows > 4096) cut_short();
    }
    std::uint32_t pair = 0;
    for (std::size_t count = in.count(); count > 0; --count) {
      pair += static_cast<std::uint32_t>(in.number());
      face.pairs[pair] = in.small();
    }
  }
  const std::uint32_t coded = in.number();
  if (in.cut() || coded != in.left()) cut_short();  // the coverage, to the end of the file
  Model model;
  Decoder decoder(in);
  const auto code = [&decoder](std::uint16_t& probability, bool /*one*/) {
    return decoder.bit(probability);
  };
  for (StoredFace& face : faces) {
    for (auto& [index, glyph] : face.glyphs) {
      glyph.coverage.assign(static_cast<std::size_t>(glyph.width * glyph.rows), 0);
      model.plane(glyph.coverage.data(), glyph.width, glyph.rows, code);
    }
  }
  return faces;
}

}  // namespace platform::glyphs
