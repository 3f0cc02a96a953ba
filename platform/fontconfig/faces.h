// The desktop's faces: the font files fontconfig finds, drawn by FreeType.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/form.h"
#include "platform/freetype/freetype_face.h"
#include "platform/render/face.h"

namespace platform {

class FontconfigFaces final : public FaceSource {
 public:
  FontconfigFaces();
  ~FontconfigFaces() override;

  // The best match fontconfig gives for the font's name and weight: the face itself when it
  // is installed, else fontconfig's stand-in for it. Throws PlatformError when there is no
  // usable font at all, or when a lookup started in the background has not ended within a
  // few seconds (a configuration that never ends loading). Each name and weight is looked up
  // once. Safe to call from any thread, for any number of fonts.
  [[nodiscard]] FontFile file(const Font& font);

  // FreeType's face of the file found for `font`, drawn from what was kept of the file when
  // it was first asked for (each file is kept once: freetype_face.h); where that file cannot
  // be kept, the face of the stand-in's file at the same size. Throws PlatformError when
  // neither can be opened at that size.
  [[nodiscard]] std::unique_ptr<Face> open(const Font& font, int pixels, int scale) override;

  // Keeps the files of these fonts now and opens each once, so that every face opened for
  // them later draws what was kept here, whatever becomes of the files meanwhile (removed,
  // emptied, overwritten): the fonts of the message box, which may first open long after the
  // start. Returns why, for each that cannot be drawn so; open() then gives the stand-in's
  // face for it.
  [[nodiscard]] std::vector<std::string> keep(const std::vector<Font>& fonts);

  // The font whose face open() gives in place of one whose file cannot be read or drawn: the
  // labels', which the game has open from its start.
  void stand_in(const Font& font);

  // Starts the lookup of these fonts in the background (one child process for them all), for
  // the calls that come later: loading fontconfig's configuration takes as long as a third of
  // the game's start-up, and can run while the display opens. Call it before the game starts
  // any thread. When no process can be started, each font is looked up when first asked for.
  void start_finding(const std::vector<Font>& fonts);

 private:
  class Lookups;
  std::unique_ptr<Lookups> lookups_;
};

}  // namespace platform
