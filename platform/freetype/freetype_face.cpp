// Faces drawn by FreeType.
#include "platform/freetype/freetype_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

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

// FreeType's reads of a kept file; a read of no bytes is a seek.
unsigned long read_kept(FT_Stream stream, unsigned long offset, unsigned char* to,
                        unsigned long count) {
  const auto* file = static_cast<const KeptFontFile*>(stream->descriptor.pointer);
  if (count == 0) return offset <= file->size() ? 0 : 1;
  if (offset >= file->size()) return 0;
  count = std::min(count, file->size() - offset);
  file->read(offset, to, count);
  return count;
}

// Whole reads at an offset; how many bytes there were.
std::size_t read_at(int fd, unsigned long offset, unsigned char* to, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t now = pread(fd, to + got, count - got, static_cast<off_t>(offset + got));
    if (now < 0 && errno == EINTR) continue;
    if (now <= 0) break;
    got += static_cast<std::size_t>(now);
  }
  return got;
}

// The characters whose glyphs are kept: those of every text the game's boxes show (ASCII),
// and U+FFFD, which stands for a malformed sequence.
constexpr std::array<std::pair<char32_t, char32_t>, 2> kept_characters{
    {{0x20, 0x7E}, {0xFFFD, 0xFFFD}}};

// The parts of a file FreeType reads as it opens a face and loads glyphs, each as read.
struct Recording {
  int fd = -1;
  unsigned long size = 0;
  std::vector<std::pair<unsigned long, std::vector<unsigned char>>> read;
};

unsigned long read_recorded(FT_Stream stream, unsigned long offset, unsigned char* to,
                            unsigned long count) {
  auto* recording = static_cast<Recording*>(stream->descriptor.pointer);
  if (count == 0) return offset <= recording->size ? 0 : 1;
  const std::size_t got = read_at(recording->fd, offset, to, count);
  if (got > 0) recording->read.emplace_back(offset, std::vector<unsigned char>(to, to + got));
  return got;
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
  std::shared_ptr<const KeptFontFile> kept_;  // what face_ reads, if not the file itself
  FT_StreamRec stream_{};                     // face_'s reads of kept_
  int overhang_ = 0;  // columns each glyph widens by when a regular face stands in for bold
  std::map<unsigned, Glyph> glyphs_;  // by glyph index, drawn so far
};

void FreeTypeFace::open(const FontFile& file, bool bold, int pixels, int scale) {
  name = file.path;
  if (const FT_Error error = FT_Init_FreeType(&library_); error != 0) {
    throw PlatformError("cannot start the font library: FreeType error " + std::to_string(error));
  }
  kept_ = file.kept;
  FT_Error error = 0;
  if (kept_) {
    stream_.size = kept_->size();
    stream_.descriptor.pointer = const_cast<void*>(static_cast<const void*>(kept_.get()));
    stream_.read = read_kept;
    FT_Open_Args from{};
    from.flags = FT_OPEN_STREAM;
    from.stream = &stream_;
    error = FT_Open_Face(library_, &from, 0, &face_);
  } else {
    error = FT_New_Face(library_, file.path.c_str(), 0, &face_);
  }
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

std::shared_ptr<const KeptFontFile> KeptFontFile::keep(const std::string& path) {
  const auto failed = [&](const std::string& why) {
    return PlatformError("no usable font: cannot read " + path + ": " + why);
  };
  // Not blocked by a pipe in the file's place: it is refused below, as anything but a file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw failed(std::strerror(errno));
  struct stat about {};
  if (fstat(fd, &about) != 0 || !S_ISREG(about.st_mode)) {
    const int error = S_ISDIR(about.st_mode) ? EISDIR : errno != 0 ? errno : EINVAL;
    ::close(fd);
    throw failed(std::strerror(error));
  }
  std::shared_ptr<KeptFontFile> kept(new KeptFontFile(fd, static_cast<unsigned long>(about.st_size),
                                                      about.st_mtim.tv_sec, about.st_mtim.tv_nsec));
  // FreeType opens the face and loads the kept characters' glyphs (unscaled: the same parts
  // of the file as at any size) through a stream that notes what it reads.
  Recording recording{fd, kept->size_, {}};
  FT_StreamRec stream{};
  stream.size = kept->size_;
  stream.descriptor.pointer = &recording;
  stream.read = read_recorded;
  FT_Library library = nullptr;
  if (const FT_Error error = FT_Init_FreeType(&library); error != 0) {
    throw PlatformError("cannot start the font library: FreeType error " + std::to_string(error));
  }
  FT_Open_Args from{};
  from.flags = FT_OPEN_STREAM;
  from.stream = &stream;
  FT_Face face = nullptr;
  FT_Error error = FT_Open_Face(library, &from, 0, &face);
  if (error == 0 && !FT_IS_SCALABLE(face)) error = FT_Err_Invalid_File_Format;
  if (error == 0) {
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    (void)FT_Load_Glyph(face, 0, FT_LOAD_NO_SCALE);  // the missing glyph
    for (const auto& [first, last] : kept_characters) {
      for (char32_t point = first; point <= last; ++point) {
        if (const FT_UInt index = FT_Get_Char_Index(face, point); index != 0) {
          (void)FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE);
        }
      }
    }
  }
  if (face != nullptr) FT_Done_Face(face);
  FT_Done_FreeType(library);
  if (error != 0) {
    throw PlatformError("no usable font: cannot open " + path + ": FreeType error " +
                        std::to_string(error));
  }
  // What was read, in pieces that neither overlap nor touch.
  std::sort(recording.read.begin(), recording.read.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<unsigned char>* last = nullptr;
  unsigned long last_at = 0;
  for (auto& [offset, bytes] : recording.read) {
    if (last != nullptr && offset <= last_at + last->size()) {
      const unsigned long end = offset + bytes.size();
      if (end > last_at + last->size()) {
        last->insert(last->end(), bytes.end() - static_cast<long>(end - last_at - last->size()),
                     bytes.end());
      }
    } else {
      last_at = offset;
      last = &kept->pieces_.emplace(offset, std::move(bytes)).first->second;
    }
  }
  return kept;
}

KeptFontFile::~KeptFontFile() {
  ::close(fd_);
}

std::size_t KeptFontFile::kept_bytes() const {
  std::size_t total = 0;
  for (const auto& piece : pieces_) total += piece.second.size();
  return total;
}

bool KeptFontFile::unchanged() const {
  struct stat about {};
  return fstat(fd_, &about) == 0 && static_cast<unsigned long>(about.st_size) == size_ &&
         about.st_mtim.tv_sec == modified_s_ && about.st_mtim.tv_nsec == modified_ns_;
}

void KeptFontFile::read(unsigned long offset, unsigned char* to, unsigned long count) const {
  while (count > 0) {
    // The piece at or before the offset, and the one after it.
    auto after = pieces_.upper_bound(offset);
    if (after != pieces_.begin()) {
      const auto& [start, bytes] = *std::prev(after);
      if (offset < start + bytes.size()) {
        const unsigned long some = std::min<unsigned long>(count, start + bytes.size() - offset);
        std::copy_n(bytes.data() + (offset - start), some, to);
        offset += some;
        to += some;
        count -= some;
        continue;
      }
    }
    // Between pieces: from the file while it is as it was kept, else nothing.
    const unsigned long some =
        after == pieces_.end() ? count : std::min<unsigned long>(count, after->first - offset);
    const std::size_t got = unchanged() ? read_at(fd_, offset, to, some) : 0;
    std::fill(to + got, to + some, 0);
    offset += some;
    to += some;
    count -= some;
  }
}

std::unique_ptr<Face> open_freetype_face(const FontFile& file, bool bold, int pixels, int scale) {
  auto face = std::make_unique<FreeTypeFace>();
  face->open(file, bold, pixels, scale);
  return face;
}

}  // namespace platform
