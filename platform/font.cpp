// Finding a label font's file through fontconfig.
#include "platform/font.h"

#include <fontconfig/fontconfig.h>

#include <future>
#include <map>
#include <memory>
#include <mutex>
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

// Each name and weight is looked up once; every renderer after the first reuses the match.
class Lookups {
 public:
  std::shared_future<FontFile> get(const Font& font, std::launch policy) {
    const std::lock_guard lock(mutex_);
    const auto key = std::make_pair(font.Name, font.Bold);
    if (auto known = found_.find(key); known != found_.end()) return known->second;
    return found_.emplace(key, std::async(policy, look_up, font).share()).first->second;
  }

 private:
  std::mutex mutex_;
  std::map<std::pair<std::string, bool>, std::shared_future<FontFile>> found_;
};

Lookups& lookups() {
  static Lookups instance;
  return instance;
}

}  // namespace

FontFile find_font(const Font& font) {
  return lookups().get(font, std::launch::deferred).get();
}

void start_finding_font(const Font& font) {
  (void)lookups().get(font, std::launch::async);
}

}  // namespace platform
