// The renderer draws text with FreeType alone (not SDL_ttf, to keep HarfBuzz and GLib out of
// the game's memory); these tests hold its labels to the glyphs SDL_ttf lays out and renders
// for them, blended by the runtime's own blending, as every backend draws them.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "faces.h"
#include "platform/headless/headless_port.h"
#include "platform/render/render.h"

namespace {

using platform::Bitmap;
using platform::HeadlessPort;

// Each case is drawn twice, once by the renderer through a headless backend and once by hand from
// SDL_ttf's glyph coverage, and the two windows must agree pixel for pixel. expect_same runs the
// comparison and also draws the case without its caption, so that two equally empty windows cannot
// pass. drawn gives the geometry in twips and expected gives it in pixels, so a change to one
// needs the same change in the other. The fixture starts SDL_ttf before the first test, which
// expected relies on.
struct Case {
  std::string caption;
  platform::Font font;
  int scale;
  platform::BackStyle style;
  platform::Colour fore;
};

constexpr int client_twips = 1500;  // 100 px
constexpr platform::Colour back = 0x00C08040;
constexpr platform::Colour label_back = 0x0000FF00;

// The window as the renderer draws it: one label at (15, 15) px, 70 × 20 px.
Bitmap drawn(const Case& c) {
  platform::Form form;
  platform::Label label;
  form.design({.ClientWidth = client_twips, .ClientHeight = client_twips, .BackColor = back});
  form.add(label, {.place = {225, 225, 1050, 300},
                   .Caption = c.caption,
                   .font = c.font,
                   .backStyle = c.style,
                   .ForeColor = c.fore,
                   .BackColor = label_back});
  HeadlessPort backend{testing_support::desktop_faces()};
  backend.load(form);
  return backend.render(c.scale);
}

// The same window with the label's glyphs from SDL_ttf.
Bitmap expected(const Case& c) {
  const int k = c.scale;
  // A border k pixels wide surrounds the client area and stays black. At scale 2 the side is 204,
  // the client starts at 2 and the label's box at 2 + 30 = 32, 140 × 40 in size.
  const int side = 100 * k + 2 * k;
  Bitmap window(side, side, platform::rgb(0, 0, 0));
  const platform::Rect client{k, k, 100 * k, 100 * k};
  platform::fill(window.view(), client, platform::Renderer::resolve(back));
  const platform::Rect box{k + 15 * k, k + 15 * k, 70 * k, 20 * k};
  if (c.style == platform::BackStyle::opaque) {
    platform::fill(window.view(), box, platform::Renderer::resolve(label_back));
  }

  const platform::FontFile file = testing_support::desktop_faces().file(c.font);
  // The size is rounded to whole pixels before it is scaled: 8.25 points give 11 px, then exactly
  // 22 and 33 at scales 2 and 3.
  const int pixels = static_cast<int>(std::lround(c.font.Size * 96.0 / 72.0)) * k;
  TTF_Font* font = TTF_OpenFont(file.path.c_str(), pixels);
  EXPECT_NE(font, nullptr) << file.path;
  // An ASSERT cannot stand here, since it returns no value and this function must return a Bitmap;
  // the check above records the failure and the window goes back without text.
  if (font == nullptr) return window;
  // Bold is synthesised only when the file found is not itself a bold face, or the strokes would
  // be thickened twice.
  if (c.font.Bold && !file.bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
  TTF_SetFontHinting(font, TTF_HINTING_NORMAL);
  SDL_Surface* text = TTF_RenderUTF8_Blended(font, c.caption.c_str(), {255, 255, 255, 255});
  if (text != nullptr) {
    EXPECT_EQ(text->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888));
    // The text is rendered in white and only its alpha is kept, the top byte of ARGB8888; the
    // case's colour comes in at the blend. Rows are stepped by pitch, which counts bytes and may
    // include padding, while coverage is packed w bytes to a row.
    std::vector<std::uint8_t> coverage;
    for (int y = 0; y < text->h; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(
          static_cast<const std::uint8_t*>(text->pixels) + y * text->pitch);
      for (int x = 0; x < text->w; ++x) coverage.push_back(static_cast<std::uint8_t>(row[x] >> 24));
    }
    platform::blend_coverage(window.view(), coverage.data(), text->w, text->h, box.x, box.y,
                             platform::Renderer::resolve(c.fore), box);
    SDL_FreeSurface(text);
  }
  TTF_CloseFont(font);
  return window;
}

class Text : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(TTF_Init(), 0) << TTF_GetError(); }
  static void TearDownTestSuite() { TTF_Quit(); }

  static void expect_same(const Case& c) {
    const Bitmap ours = drawn(c);
    const Bitmap theirs = expected(c);
    const Bitmap blank = drawn({"", c.font, c.scale, c.style, c.fore});
    ASSERT_EQ(ours.width(), theirs.width());
    ASSERT_EQ(ours.height(), theirs.height());
    int differing = 0;
    int inked = 0;
    for (int y = 0; y < ours.height(); ++y) {
      for (int x = 0; x < ours.width(); ++x) {
        const std::uint32_t pixel = HeadlessPort::pixel(ours, x, y);
        differing += pixel != HeadlessPort::pixel(theirs, x, y);
        inked += pixel != HeadlessPort::pixel(blank, x, y);
      }
    }
    EXPECT_EQ(differing, 0) << '"' << c.caption << "\" at scale " << c.scale;
    EXPECT_GT(inked, 0) << '"' << c.caption << "\" drew nothing";
  }
};

const platform::Font cell_font{.Name = "MS Sans Serif", .Size = 8.25F, .Bold = true};
const platform::Font plain_font{};

TEST_F(Text, TheBoardsDigitsAreSdlTtfsAtEveryScale) {
  for (int scale = 1; scale <= 3; ++scale) {
    for (char digit = '0'; digit <= '9'; ++digit) {
      expect_same(
          {std::string(1, digit), cell_font, scale, platform::BackStyle::transparent, 0x00000000});
    }
  }
}

TEST_F(Text, ColouredDigitsOnAnOpaqueLabelToo) {
  for (const platform::Colour colour : {0x000000FFU, 0x00FFFFFFU, 0x00800080U, 0x8000000FU}) {
    expect_same({"7", cell_font, 1, platform::BackStyle::opaque, colour});
  }
}

TEST_F(Text, LinesOfSeveralGlyphsAreLaidOutAlike) {
  // Several glyphs in a line also test the spacing between them, which single digits cannot show.
  for (const std::string caption : {"Label10", "-32768", "5000", "Swivlet 0.7"}) {
    expect_same({caption, plain_font, 1, platform::BackStyle::opaque, 0x80000012});
    expect_same({caption, cell_font, 2, platform::BackStyle::transparent, 0x00000000});
  }
}

TEST_F(Text, TextWiderThanItsLabelIsCutAtTheLabelsEdge) {
  // Twenty digits in a 70 px label would have 3.5 px each, too little for this 11 px bold face, so
  // the line runs past the box.
  expect_same({"12345678901234567890", cell_font, 1, platform::BackStyle::opaque, 0x00000000});
}

}  // namespace
