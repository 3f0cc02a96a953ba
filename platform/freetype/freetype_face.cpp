// Faces drawn by FreeType.
#include "platform/freetype/freetype_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "platform/core/platform_error.h"

namespace platform {

namespace {

// FreeType's 26.6 fixed point to whole pixels.
constexpr long floor26(long value) {
  return (value & -64) / 64;
}
constexpr long ceil26(long value) {
  return floor26(value + 63);
}

// Glyphs hinted, rendered in 256 greys, as SDL_ttf renders them. Each face has a library of
// its own, so that faces may live on different threads.
class FreeTypeFace final : public Face {
 public:
  FreeTypeFace() = default;
  FreeTypeFace(const FreeTypeFace&) = delete;
  FreeTypeFace& operator=(const FreeTypeFace&) = delete;
  ~FreeTypeFace() override {
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }

  void open(const FontFile& file, bool bold, int pixels, int scale);
  unsigned index(char32_t point) override { return FT_Get_Char_Index(face_, point); }
  const Glyph& glyph(unsigned index) override;
  bool has_kerning() const override { return FT_HAS_KERNING(face_); }
  long kerning(unsigned left, unsigned right) override {
    FT_Vector delta{};
    FT_Get_Kerning(face_, left, right, FT_KERNING_UNFITTED, &delta);
    return delta.x;
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  std::shared_ptr<const std::vector<unsigned char>> bytes_;  // what face_ reads, if not a file
  int overhang_ = 0;  // columns each glyph widens by when a regular face stands in for bold
  std::map<unsigned, Glyph> glyphs_;  // by glyph index, drawn so far
};

void FreeTypeFace::open(const FontFile& file, bool bold, int pixels, int scale) {
  name = file.path;
  if (const FT_Error error = FT_Init_FreeType(&library_); error != 0) {
    throw PlatformError("cannot start the font library: FreeType error " + std::to_string(error));
  }
  bytes_ = file.bytes;
  FT_Error error = bytes_ ? FT_New_Memory_Face(library_, bytes_->data(),
                                               static_cast<FT_Long>(bytes_->size()), 0, &face_)
                          : FT_New_Face(library_, file.path.c_str(), 0, &face_);
  if (error == 0 && !FT_IS_SCALABLE(face_)) error = FT_Err_Invalid_File_Format;
  if (error == 0 && FT_Set_Char_Size(face_, 0, 64L * pixels, 0, 0) != 0) {
    // The font opened; the size is what it refuses, and the size comes from the scale.
    throw PlatformError("the text would be " + std::to_string(pixels) + " px at scale " +
                        std::to_string(scale) +
                        " (the desktop's Xft.dpi), more than the font library draws");
  }
  if (error != 0) {
    throw PlatformError("no usable font: cannot open " + file.path + ": FreeType error " +
                        std::to_string(error));
  }
  FT_Select_Charmap(face_, FT_ENCODING_UNICODE);  // else the face's own default map
  const FT_Fixed y_scale = face_->size->metrics.y_scale;
  ascent = static_cast<int>(ceil26(FT_MulFix(face_->ascender, y_scale)));
  height = static_cast<int>(ceil26(FT_MulFix(face_->ascender - face_->descender, y_scale)));
  if (bold && !file.bold) overhang_ = face_->size->metrics.y_ppem / 10;
}

const Glyph& FreeTypeFace::glyph(unsigned index) {
  if (auto found = glyphs_.find(index); found != glyphs_.end()) return found->second;
  Glyph glyph;
  if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) == 0) {
    FT_GlyphSlot slot = face_->glyph;
    const FT_Glyph_Metrics& metrics = slot->metrics;
    glyph.box_left = static_cast<int>(floor26(metrics.horiBearingX));
    glyph.box_top = static_cast<int>(floor26(metrics.horiBearingY));
    glyph.box_width =
        static_cast<int>(ceil26(metrics.horiBearingX + metrics.width)) - glyph.box_left + overhang_;
    glyph.box_rows = static_cast<int>(ceil26(metrics.height));
    glyph.advance = metrics.horiAdvance + 64L * overhang_;
    glyph.lsb_delta = slot->lsb_delta;
    glyph.rsb_delta = slot->rsb_delta;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 && slot->bitmap.width > 0) {
      const FT_Bitmap& bitmap = slot->bitmap;
      glyph.left = slot->bitmap_left;
      glyph.top = slot->bitmap_top;
      glyph.width = static_cast<int>(bitmap.width) + overhang_;
      glyph.rows = static_cast<int>(bitmap.rows);
      glyph.coverage.assign(static_cast<std::size_t>(glyph.width * glyph.rows), 0);
      for (int row = 0; row < glyph.rows; ++row) {
        const unsigned char* from = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
        std::uint8_t* to = glyph.coverage.data() + static_cast<std::size_t>(row * glyph.width);
        for (unsigned column = 0; column < bitmap.width; ++column) {
          to[column] = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                           ? ((from[column / 8] >> (7 - column % 8)) & 1) * 255
                           : from[column];
        }
        // A regular face made bold: each column adds its left neighbour, once per column
        // of overhang.
        for (int pass = 0; pass < overhang_; ++pass) {
          for (int column = glyph.width - 1; column > 0; --column) {
            to[column] = static_cast<std::uint8_t>(std::min(255, to[column] + to[column - 1]));
          }
        }
      }
    }
  }
  return glyphs_.emplace(index, std::move(glyph)).first->second;
}

}  // namespace

std::shared_ptr<const std::vector<unsigned char>> read_font_file(const std::string& path,
                                                                 std::size_t limit) {
  const auto failed = [&](int error) {
    return PlatformError("no usable font: cannot read " + path + ": " + std::strerror(error));
  };
  // Not blocked by a pipe in the file's place: it is refused below, as anything but a file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw failed(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat about {};
  if (fstat(fd, &about) != 0) throw failed(errno);
  if (!S_ISREG(about.st_mode)) throw failed(S_ISDIR(about.st_mode) ? EISDIR : EINVAL);
  if (static_cast<std::size_t>(about.st_size) > limit) return nullptr;
  auto bytes =
      std::make_shared<std::vector<unsigned char>>(static_cast<std::size_t>(about.st_size));
  std::size_t got = 0;
  while (got < bytes->size()) {
    const ssize_t read_now = ::read(fd, bytes->data() + got, bytes->size() - got);
    if (read_now < 0 && errno == EINTR) continue;
    if (read_now < 0) throw failed(errno);
    if (read_now == 0) break;  // shorter than it was a moment ago
    got += static_cast<std::size_t>(read_now);
  }
  bytes->resize(got);
  return bytes;
}

std::unique_ptr<Face> open_freetype_face(const FontFile& file, bool bold, int pixels, int scale) {
  auto face = std::make_unique<FreeTypeFace>();
  face->open(file, bold, pixels, scale);
  return face;
}

}  // namespace platform
