// Finding a label font's file through fontconfig.
#include "platform/font.h"

#include <fontconfig/fontconfig.h>

#include <memory>

#include "platform/platform_error.h"

namespace platform {

namespace {

struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

}  // namespace

FontFile find_font(const Font& font) {
  FcConfig* config = FcConfigGetCurrent();  // loads the configuration on first use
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

}  // namespace platform
