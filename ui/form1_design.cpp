// Form1's design: every design-time property of the window and its controls, as data.
#include "ui/form1_design.h"

#include "swivlet_assets.h"

namespace ui {

namespace {

using platform::BackStyle;
using platform::Font;

// "MS Sans Serif", 8.25 points, bold: the nine cell texts.
const Font cell_font{.Name = "MS Sans Serif", .Size = 8.25F, .Bold = true};

platform::Label::Design cell(float left, float top, float width, float height, const char* text) {
  return {.place = {left, top, width, height},
          .Caption = text,
          .font = cell_font,
          .backStyle = BackStyle::transparent};
}

}  // namespace

Form1Design::Form1Design() {
  const platform::Picture picture1{assets::picture1()};
  design({.ClientWidth = 2655,
          .ClientHeight = 1440,
          .BackColor = 0x0000FF00,
          .Picture = picture1,
          .Icon = platform::Picture{assets::swivlet()},
          .KeyPreview = true});

  // The timers' tolerances: how late a tick may come while the window is quiet (no key and
  // nothing new on the screen for a second). Every tick still comes, in order, before the
  // next key; a tolerance only lets the loop gather a second's ticks into one wakeup.
  // - Timer5, the score decay, changes nothing the player sees: the score is only shown by
  //   the end sequence, and every decay tick due before that comes first.
  // - Timer4, the end sequence, opens the score box: it must come on time, so none.
  // - Timer3 arms the solved check. It needs none: it gives the quiet loop its one wakeup a
  //   second, into which the other timers' ticks gather, and its first tick, which starts
  //   the check, comes on time (a timer that starts makes every timer punctual for a second,
  //   so the check sees at once a board that was solved before it was armed).
  // - Timer2, the solved check, only matters after a key: only a key can solve the board,
  //   and a key keeps every timer punctual for the next second, so the check sees a board
  //   the key solved within its 10 ms. On a solved board it beeps, which keeps it punctual.
  // - Timer1 writes the quadrant indicator Label10, which lies outside the client area.
  // A second is enough: the loop then wakes once a second, on Timer3's tick, instead of a
  // hundred times, and a longer wait would only make each wakeup's burst of ticks longer.
  constexpr int quiet_tolerance = 1000;
  add(Timer5, {.Interval = 10, .Enabled = true, .Tolerance = quiet_tolerance});
  add(Timer4, {.Interval = 10, .Enabled = false, .Tolerance = 0});
  add(Timer3, {.Interval = 1000, .Enabled = true, .Tolerance = 0});
  add(Timer2, {.Interval = 1, .Enabled = false, .Tolerance = quiet_tolerance});
  add(Timer1, {.Interval = 1, .Enabled = true, .Tolerance = quiet_tolerance});
  add(Image3, {.place = {1800, 1200, 135, 135},
               .Picture = platform::Picture{assets::picture4()},
               .Visible = false,
               .Stretch = true});
  add(Image2, {.place = {2160, 1200, 135, 135},
               .Picture = platform::Picture{assets::picture3()},
               .Visible = false,
               .Stretch = true});
  add(rot2, {.place = {2520, 1200, 2655, 1455},
             .Picture = platform::Picture{assets::picture2()},
             .Visible = false});
  add(rot1, {.place = {2520, 1320, 2655, 1455}, .Picture = picture1, .Visible = false});
  add(Label10, {.place = {120, 1440, 495, 855}, .Caption = "Label10", .font = {}});
  add(Shape1, {.place = {840, 360, 615, 615}});
  add(Label9, cell(1560, 1080, 255, 255, "9"));
  add(Label8, cell(1200, 1080, 495, 255, "8"));
  add(Label7, cell(840, 1080, 375, 255, "7"));
  add(Label6, cell(1560, 720, 255, 375, "6"));
  add(Label5, cell(1200, 720, 615, 615, "5"));
  add(Label4, cell(840, 720, 375, 495, "4"));
  add(Label3, cell(1560, 360, 255, 495, "3"));
  add(Label2, cell(1200, 360, 495, 375, "2"));
  add(Label1, cell(840, 360, 495, 375, "1"));
}

}  // namespace ui
