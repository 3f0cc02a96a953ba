// A picture: a shared, immutable handle to an image file that is part of the program.
#pragma once

#include <cstdint>
#include <span>

namespace platform {

// Copies share the one image; the bytes are the program's own (embedded, never freed),
// so a handle is only a view of them. Backends decode a picture when they first draw it.
class Picture {
 public:
  Picture() = default;  // no picture
  explicit Picture(std::span<const std::uint8_t> file) : file_(file) {}

  [[nodiscard]] bool empty() const { return file_.empty(); }
  [[nodiscard]] std::span<const std::uint8_t> file() const { return file_; }

  // The same image, not merely equal bytes.
  friend bool operator==(const Picture& a, const Picture& b) {
    return a.file_.data() == b.file_.data() && a.file_.size() == b.file_.size();
  }

 private:
  std::span<const std::uint8_t> file_;
};

}  // namespace platform
