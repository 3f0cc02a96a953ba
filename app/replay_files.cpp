// The game's replay files on the desktop.
#include "app/replay_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "game/form1.h"
#include "platform/core/say.h"
#include "platform/headless/replayed.h"

namespace app {

namespace {

std::string shown(const std::string& path) {
  return platform::printable(path, 120);
}

std::string reason(int error) {
  return std::strerror(error);
}

// A descriptor, closed with the object.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

// A new file beside `path`, named after it and this process, removed with the object unless
// it was renamed.
class TempFile {
 public:
  explicit TempFile(const std::string& path) {
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      name_ = path + ".part-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
      fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ < 0 && errno != EEXIST) break;
    }
    error_ = fd_ < 0 ? errno : 0;
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (made() && !kept_) ::unlink(name_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  [[nodiscard]] bool made() const { return error_ == 0; }
  [[nodiscard]] int error() const { return error_; }
  [[nodiscard]] int fd() const { return fd_; }
  bool close() { return ::close(std::exchange(fd_, -1)) == 0; }
  bool rename_to(const std::string& path) {
    kept_ = ::rename(name_.c_str(), path.c_str()) == 0;
    return kept_;
  }

 private:
  std::string name_;
  int fd_ = -1;
  int error_ = 0;
  bool kept_ = false;
};

}  // namespace

platform::replay::Parsed read_replay_file(const std::string& path, const std::string& version) {
  using platform::replay::Parsed;
  const auto refuse = [&](const std::string& why) {
    return Parsed{.replay = std::nullopt, .error = "the replay " + shown(path) + ": " + why};
  };
  // Not blocking: a pipe or a device is refused before anything is read from it.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return refuse("cannot be read: " + reason(errno));
  struct stat about {};
  if (::fstat(fd.get(), &about) != 0) return refuse("cannot be read: " + reason(errno));
  if (!S_ISREG(about.st_mode)) return refuse("is not a file");
  if (static_cast<unsigned long long>(about.st_size) > platform::replay::max_bytes) {
    return refuse("it is larger than any game records");
  }
  // Read to the end, but never more than the limit allows: the file may grow meanwhile.
  std::string text;
  std::vector<char> buffer(64 * 1024);
  while (true) {
    const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return refuse("cannot be read: " + reason(errno));
    }
    if (got == 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(got));
    if (text.size() > platform::replay::max_bytes)
      return refuse("it is larger than any game records");
  }
  Parsed parsed = platform::replay::parse(text);
  if (!parsed.replay) return refuse(parsed.error);
  if (parsed.replay->version != version) {
    return refuse("it was recorded by Swivlet " + parsed.replay->version + ", and this is " +
                  version + ": only the same version plays a game back alike");
  }
  return parsed;
}

std::optional<std::string> check_writable(const std::string& path) {
  TempFile file(path);
  if (!file.made()) return "cannot write beside " + shown(path) + ": " + reason(file.error());
  return std::nullopt;
}

std::optional<std::string> write_atomically(const std::string& path, const std::string& text) {
  TempFile file(path);
  const auto failed = [&](int error) {
    return "cannot write the replay " + shown(path) + ": " + reason(error);
  };
  if (!file.made()) return failed(file.error());
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t put = ::write(file.fd(), text.data() + written, text.size() - written);
    if (put < 0) {
      if (errno == EINTR) continue;
      return failed(errno);
    }
    written += static_cast<std::size_t>(put);
  }
  if (::fsync(file.fd()) != 0 && errno != EINVAL) return failed(errno);
  if (!file.close()) return failed(errno);
  if (!file.rename_to(path)) return failed(errno);
  return std::nullopt;
}

platform::Verdict verify(const platform::replay::Replay& replay) {
  game::Form1 form;
  return platform::verify(form, replay, [](const platform::Form& played) {
    return static_cast<const game::Form1&>(played).score;
  });
}

}  // namespace app
