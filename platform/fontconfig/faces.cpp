// Finding a label font's file through fontconfig, and opening it with FreeType.
#include "platform/fontconfig/faces.h"

#include <fontconfig/fontconfig.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/platform_error.h"

namespace platform {

namespace {

struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;
struct ConfigDeleter {
  void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
using ConfigPtr = std::unique_ptr<FcConfig, ConfigDeleter>;

// A configuration of its own, loaded for the lookups and let go after them: fontconfig's
// current configuration would keep its rules and the caches of every font folder in memory
// for the rest of the game, which needs them once.
ConfigPtr load_configuration() {
  ConfigPtr config{FcInitLoadConfigAndFonts()};
  if (!config) throw PlatformError("no font configuration could be loaded");
  return config;
}

FontFile look_up(FcConfig* config, const Font& font) {
  PatternPtr pattern{FcPatternCreate()};
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(font.Name.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, font.Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());

  FcResult result = FcResultNoMatch;
  PatternPtr match{FcFontMatch(config, pattern.get(), &result)};
  FcChar8* file = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch ||
      file == nullptr) {
    throw PlatformError("no usable font: fontconfig found none for \"" + font.Name + "\"");
  }
  int weight = FC_WEIGHT_REGULAR;
  FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &weight);
  return {reinterpret_cast<const char*>(file), weight >= FC_WEIGHT_BOLD};
}

// How long a lookup waits for a lookup started in the background. A configuration that
// never ends loading (an include that reads an endless file) would otherwise hold the game
// for ever; a sound one loads in well under a second.
constexpr int lookup_limit_ms = 4000;

// A lookup started in the background runs in a child process of its own, forked before the
// game starts any thread, which looks every font asked for up with one configuration, writes
// the matches into a pipe and ends. fontconfig reads the locale and the environment as it
// loads, while the game's own thread goes on opening the display (SDL's keyboard start-up
// sets the locale meanwhile): in a process of its own nothing can change them under it. Its
// memory (the whole configuration) goes with it, and a lookup that never ends is simply
// killed.
class Background {
 public:
  // Nothing when no process can be started: the caller then looks the fonts up itself.
  static std::unique_ptr<Background> start(const std::vector<Font>& fonts) {
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC) != 0) return nullptr;
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
      close(ends[0]);
      close(ends[1]);
      return nullptr;
    }
    if (child == 0) {
      close(ends[0]);
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // the lookup ends with the game
      if (getppid() != parent) _exit(0);
      // One answer for each font, in order, each ended by a NUL: R or B (the face is bold)
      // and the file, or E and why there is none.
      std::string answers;
      try {
        const ConfigPtr config = load_configuration();
        for (const Font& font : fonts) {
          try {
            const FontFile file = look_up(config.get(), font);
            answers += std::string(file.bold ? "B" : "R") + file.path + '\0';
          } catch (const std::exception& error) {
            answers += std::string("E") + error.what() + '\0';
          }
        }
      } catch (const std::exception& error) {
        answers = std::string("E") + error.what() + '\0';  // for every font alike
      }
      for (std::size_t sent = 0; sent < answers.size();) {
        const ssize_t wrote = write(ends[1], answers.data() + sent, answers.size() - sent);
        if (wrote <= 0) break;
        sent += static_cast<std::size_t>(wrote);
      }
      _exit(0);
    }
    close(ends[1]);
    return std::unique_ptr<Background>(new Background(child, ends[0], fonts.size()));
  }

  ~Background() {
    if (fd_ >= 0) close(fd_);
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  // The match for the font asked for at `index`, once the child has answered (within
  // lookup_limit_ms of the first call).
  FontFile result(std::size_t index) {
    const std::lock_guard lock(mutex_);
    if (!error_ && answers_.empty()) {
      try {
        answers_ = wait_for_answers();
      } catch (const PlatformError&) {
        error_ = std::current_exception();
      }
    }
    if (error_) std::rethrow_exception(error_);
    const std::string& answer = answers_.size() == 1 ? answers_[0] : answers_.at(index);
    if (answer[0] == 'E') throw PlatformError(answer.substr(1));
    return {answer.substr(1), answer[0] == 'B'};
  }

 private:
  Background(pid_t child, int fd, std::size_t count) : child_(child), fd_(fd), count_(count) {}

  std::vector<std::string> wait_for_answers() {
    std::string text;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(lookup_limit_ms);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      pollfd ready{fd_, POLLIN, 0};
      const int count = poll(&ready, 1, static_cast<int>(std::max<long long>(left, 0)));
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) {
        throw PlatformError("no usable font: the font configuration did not load within " +
                            std::to_string(lookup_limit_ms / 1000) + " s (fontconfig)");
      }
      std::array<char, 4096> chunk{};
      const ssize_t got = read(fd_, chunk.data(), chunk.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;  // the child has ended
      text.append(chunk.data(), static_cast<std::size_t>(got));
    }
    int status = 0;
    waitpid(child_, &status, 0);
    child_ = -1;
    std::vector<std::string> answers;
    for (std::size_t at = 0, end = 0; (end = text.find('\0', at)) != std::string::npos;
         at = end + 1) {
      if (end > at) answers.push_back(text.substr(at, end - at));
    }
    const bool failed = answers.size() == 1 && answers[0][0] == 'E';
    if (!failed && answers.size() != count_) {
      throw PlatformError("no usable font: the font lookup ended without an answer" +
                          (WIFSIGNALED(status)
                               ? " (signal " + std::to_string(WTERMSIG(status)) + ")"
                               : std::string()));
    }
    return answers;
  }

  std::mutex mutex_;
  pid_t child_;
  int fd_;
  std::size_t count_;                 // fonts asked for
  std::vector<std::string> answers_;  // once read
  std::exception_ptr error_;
};

}  // namespace

// Each name and weight is looked up once, and each file kept once; every renderer after the
// first reuses the match and what was kept.
class FontconfigFaces::Lookups {
 public:
  // The file found for the font, with what was kept of it when first asked for.
  FontFile kept(const Font& font) {
    FontFile found = find(font);
    const std::lock_guard lock(kept_mutex_);
    Kept& file = kept_[found.path];
    if (!file.read) {
      try {
        file.kept = KeptFontFile::keep(found.path);
      } catch (const PlatformError&) {
        file.error = std::current_exception();
      }
      file.read = true;
    }
    if (file.error) std::rethrow_exception(file.error);
    found.kept = file.kept;
    return found;
  }

  void stand_in(const Font& font) {
    const std::lock_guard lock(kept_mutex_);
    stand_in_ = font;
  }
  // The stand-in for `font`; none when there is none, or it is the font itself.
  std::optional<Font> stand_in_for(const Font& font) {
    const std::lock_guard lock(kept_mutex_);
    if (!stand_in_ || (stand_in_->Name == font.Name && stand_in_->Bold == font.Bold)) {
      return std::nullopt;
    }
    return stand_in_;
  }

  FontFile find(const Font& font) {
    std::shared_ptr<Entry> entry;
    {
      const std::lock_guard lock(mutex_);
      std::shared_ptr<Entry>& found = found_[std::make_pair(font.Name, font.Bold)];
      if (!found) found = std::make_shared<Entry>();
      entry = found;
    }
    const std::lock_guard lock(entry->mutex);
    if (!entry->file) {
      // The background lookup's answer, else a lookup here and now (none was started, or
      // none could be). A failure is thrown to every caller alike.
      if (!entry->error) {
        try {
          entry->file = entry->background ? entry->background->result(entry->index)
                                          : look_up(load_configuration().get(), font);
        } catch (const PlatformError&) {
          entry->error = std::current_exception();
        }
        entry->background.reset();
      }
      if (entry->error) std::rethrow_exception(entry->error);
    }
    return *entry->file;
  }

  void start(const std::vector<Font>& fonts) {
    const std::lock_guard lock(mutex_);
    std::vector<Font> wanted;
    std::vector<std::shared_ptr<Entry>> entries;
    for (const Font& font : fonts) {
      std::shared_ptr<Entry>& found = found_[std::make_pair(font.Name, font.Bold)];
      if (found) continue;  // started or found before, or twice in the list
      found = std::make_shared<Entry>();
      found->index = wanted.size();
      wanted.push_back(font);
      entries.push_back(found);
    }
    if (wanted.empty()) return;
    const std::shared_ptr<Background> background = Background::start(wanted);
    for (const auto& entry : entries) entry->background = background;
  }

 private:
  struct Entry {
    std::mutex mutex;
    std::shared_ptr<Background> background;  // shared by the fonts started together
    std::size_t index = 0;                   // this font's place among them
    std::optional<FontFile> file;
    std::exception_ptr error;
  };
  struct Kept {
    bool read = false;
    std::shared_ptr<const KeptFontFile> kept;
    std::exception_ptr error;  // why it cannot be kept
  };
  std::mutex mutex_;
  std::map<std::pair<std::string, bool>, std::shared_ptr<Entry>> found_;
  std::mutex kept_mutex_;
  std::map<std::string, Kept> kept_;  // by path
  std::optional<Font> stand_in_;
};

FontconfigFaces::FontconfigFaces() : lookups_(std::make_unique<Lookups>()) {}

FontconfigFaces::~FontconfigFaces() = default;

FontFile FontconfigFaces::file(const Font& font) {
  return lookups_->find(font);
}

void FontconfigFaces::start_finding(const std::vector<Font>& fonts) {
  lookups_->start(fonts);
}

std::unique_ptr<Face> FontconfigFaces::open(const Font& font, int pixels, int scale) {
  try {
    return open_freetype_face(lookups_->kept(font), font.Bold, pixels, scale);
  } catch (const PlatformError&) {
    const std::optional<Font> other = lookups_->stand_in_for(font);
    if (!other) throw;
    return open_freetype_face(lookups_->kept(*other), font.Bold, pixels, scale);
  }
}

std::vector<std::string> FontconfigFaces::keep(const std::vector<Font>& fonts) {
  std::vector<std::string> failed;
  for (const Font& font : fonts) {
    try {
      (void)lookups_->kept(font);  // opened once as it is kept
    } catch (const PlatformError& error) {
      // Said of a font that has a stand-in: "no usable font" would say too much.
      std::string why = error.what();
      if (const std::string_view general = "no usable font: "; why.starts_with(general)) {
        why.erase(0, general.size());
      }
      failed.push_back(why);
    }
  }
  return failed;
}

void FontconfigFaces::stand_in(const Font& font) {
  lookups_->stand_in(font);
}

}  // namespace platform
