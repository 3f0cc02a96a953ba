// Finding a label font's file through fontconfig.
#include "platform/font.h"

#include <fontconfig/fontconfig.h>

#include <chrono>
#include <exception>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/platform_error.h"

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

FontFile look_up(const Font& font) {
  // A configuration of its own, loaded for this lookup and let go after it: fontconfig's
  // current configuration would keep its rules and the caches of every font folder in
  // memory for the rest of the game, which needs them once.
  const ConfigPtr owned{FcInitLoadConfigAndFonts()};
  FcConfig* config = owned.get();
  if (config == nullptr) throw PlatformError("no font configuration could be loaded");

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

// How long find_font waits for a lookup that runs on its own thread. A configuration that
// never ends loading (an include that reads an endless file) would otherwise hold the game
// for ever, growing all the while; a sound one loads in well under a second.
constexpr std::chrono::seconds lookup_limit{4};

// Each name and weight is looked up once; every renderer after the first reuses the match.
class Lookups {
 public:
  std::shared_future<FontFile> get(const Font& font, bool in_background) {
    const std::lock_guard lock(mutex_);
    const auto key = std::make_pair(font.Name, font.Bold);
    if (auto known = found_.find(key); known != found_.end()) return known->second;
    std::shared_future<FontFile> lookup;
    if (in_background) lookup = start(font);
    // Without a thread of its own (none asked for, or none can be had), the lookup runs on
    // the thread that first needs its result.
    if (!lookup.valid()) lookup = std::async(std::launch::deferred, look_up, font).share();
    return found_.emplace(key, std::move(lookup)).first->second;
  }

 private:
  // The lookup on a thread the game does not wait for: a game that ends early (no display)
  // ends at once, also while fontconfig is still loading. Invalid when no thread can start.
  static std::shared_future<FontFile> start(const Font& font) {
    std::promise<FontFile> promise;
    std::shared_future<FontFile> result = promise.get_future().share();
    try {
      std::thread([font, promise = std::move(promise)]() mutable {
        try {
          promise.set_value(look_up(font));
        } catch (...) {
          promise.set_exception(std::current_exception());
        }
      }).detach();
    } catch (const std::system_error&) {
      return {};  // no more threads or processes: the caller's thread looks it up
    }
    return result;
  }

  std::mutex mutex_;
  std::map<std::pair<std::string, bool>, std::shared_future<FontFile>> found_;
};

Lookups& lookups() {
  static Lookups instance;
  return instance;
}

}  // namespace

FontFile find_font(const Font& font) {
  const std::shared_future<FontFile> lookup = lookups().get(font, false);
  if (lookup.wait_for(lookup_limit) == std::future_status::timeout) {
    throw PlatformError("no usable font: the font configuration did not load within " +
                        std::to_string(lookup_limit.count()) + " s (fontconfig)");
  }
  return lookup.get();
}

void start_finding_font(const Font& font) {
  (void)lookups().get(font, true);
}

}  // namespace platform
