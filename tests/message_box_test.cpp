// The message box as the runtime lays it out and draws it: wrapped text, the OK button, the
// scale, and its rules for keys and clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "faces.h"
#include "platform/render/image.h"
#include "platform/render/message_box.h"

namespace {

using platform::Bitmap;
using platform::MessageBox;
using platform::Rect;
using testing_support::desktop_faces;

// Spelled out here instead of built from game::identity::contact, so the layout checks see the
// same words whatever contact the build sets.
const std::string end_text =
    "Thanks for playing Swivlet! v.0.7 (c) 2026 The Swivlet developers, swivlet@example.org "
    "This game is under construction!";

// The bounding box of dark ink (text and the button's dark lines) inside a region.
Rect dark_ink(const Bitmap& picture, const Rect& region) {
  // The edges start inside out, left and top at the picture's size, right and bottom at -1, so the
  // first dark pixel found sets all four.
  int left = picture.width(), top = picture.height(), right = -1, bottom = -1;
  for (int y = region.y; y < region.y + region.h; ++y) {
    for (int x = region.x; x < region.x + region.w; ++x) {
      const platform::Pixel p = picture.at(x, y);
      // Ink is a pixel whose three channels add up to less than 288, an average below 96. A grey
      // of 128, 128, 128 adds up to 384 and is passed over, so the faint edges of smoothed letters
      // do not widen the box.
      if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) >= 3 * 96) continue;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
    }
  }
  // Both edges are inclusive, hence the + 1: ink in columns 10 to 14 is 5 wide. A right edge still
  // at -1 means no ink at all and gives the empty Rect that callers test with empty().
  return right < 0 ? Rect{} : Rect{left, top, right - left + 1, bottom - top + 1};
}

// Undoes the wrapping with one space between lines. The result equals the source text only if each
// break dropped exactly one space.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
  return text;
}

TEST(MessageBoxLayout, TheEndTextWrapsIntoSeveralLinesWithinTheWidthLimitCentredAsABlock) {
  MessageBox box(desktop_faces(), end_text, 1, false);
  EXPECT_GE(box.lines().size(), 2U);
  EXPECT_EQ(joined(box.lines()), end_text);  // broken at spaces, nothing lost
  const Bitmap picture = box.picture();
  const Rect block = box.text_block();
  // The region stops at the button's top row, because the button's outline and its label are dark
  // too and would count as text.
  const Rect ink = dark_ink(picture, {0, 0, picture.width(), box.ok_button().y});
  EXPECT_LE(ink.w, MessageBox::wrap_width);
  // Guards against breaking too early: the widest line must use more than three quarters of the
  // limit.
  EXPECT_GT(ink.w, MessageBox::wrap_width * 3 / 4) << "the lines are filled";
  EXPECT_GE(ink.x, block.x);
  EXPECT_LE(ink.x + ink.w, block.x + block.w + 1);
  // The block sits in the middle, with margins on both sides.
  EXPECT_NEAR(ink.x, picture.width() - (ink.x + ink.w), 2);
  EXPECT_GE(ink.x, 8);
  // Every line's ink lies within the block's height, one line per pitch.
  EXPECT_GE(ink.y, block.y);
  EXPECT_LE(ink.y + ink.h, block.y + block.h + 1);
  EXPECT_GT(ink.h, block.h / 2);
}

TEST(MessageBoxLayout, AShortTextStaysOnOneLineInABoxOfTheLeastWidth) {
  MessageBox box(desktop_faces(), "You got 4796 points!", 1, false);
  // ASSERT, not EXPECT, because the next line indexes the first element.
  ASSERT_EQ(box.lines().size(), 1U);
  EXPECT_EQ(box.lines()[0], "You got 4796 points!");
  // The whole box, margins included, is narrower than the limit for text alone, so its width
  // follows a short text.
  EXPECT_LT(box.width(), MessageBox::wrap_width);
  const Bitmap picture = box.picture();
  const Rect ink = dark_ink(picture, {0, 0, picture.width(), box.ok_button().y});
  EXPECT_NEAR(ink.x, picture.width() - (ink.x + ink.w), 2);
}

TEST(MessageBoxLayout, AWordLongerThanALineIsCutNotLeftToOverflow) {
  // With no space in the word there is nowhere to break but between letters. The pieces are
  // therefore glued without a separator; joined() would put in spaces that were never there.
  const std::string word(120, 'W');
  MessageBox box(desktop_faces(), word, 1, false);
  EXPECT_GE(box.lines().size(), 2U);
  std::string glued;
  for (const std::string& line : box.lines()) glued += line;
  EXPECT_EQ(glued, word);
  EXPECT_LE(box.text_block().w, MessageBox::wrap_width);
}

TEST(MessageBoxLayout, TheOkButtonIsCentredBelowTheTextAndMarkedAsTheDefault) {
  // One text of a single line and one of several, since the button must stay below the block
  // whatever its height.
  for (const std::string& text : {std::string("You got 4796 points!"), end_text}) {
    MessageBox box(desktop_faces(), text, 1, false);
    const Rect ok = box.ok_button();
    const Rect block = box.text_block();
    EXPECT_GE(ok.y, block.y + block.h + 8) << text;
    EXPECT_LE(ok.y + ok.h, box.height() - 8) << text;
    // Compares doubled centres to stay in whole numbers. In a box 201 wide, a button 60 wide at x
    // 70 gives 200 against 201, half a pixel off, which the tolerance of 1 accepts.
    EXPECT_NEAR(2 * ok.x + ok.w, box.width(), 1) << text;
    const Bitmap picture = box.picture();
    // The default mark: a dark line round the whole button.
    for (int x = ok.x; x < ok.x + ok.w; ++x) {
      ASSERT_EQ(picture.at(x, ok.y), platform::rgb(0, 0, 0)) << text << " x " << x;
      ASSERT_EQ(picture.at(x, ok.y + ok.h - 1), platform::rgb(0, 0, 0)) << text << " x " << x;
    }
    // "OK" in the button's middle.
    const Rect label = dark_ink(picture, {ok.x + 5, ok.y + 5, ok.w - 10, ok.h - 10});
    // The inset of five pixels keeps the button's outline out of the search; otherwise the
    // outline, itself centred, would pass for the label.
    ASSERT_FALSE(label.empty()) << text;
    EXPECT_NEAR(2 * label.x + label.w, 2 * ok.x + ok.w, 3) << text;
    EXPECT_NEAR(2 * label.y + label.h, 2 * ok.y + ok.h, 3) << text;
    // Nothing but the face colour between the text and the button.
    EXPECT_TRUE(
        dark_ink(picture, {0, block.y + block.h + 1, box.width(), ok.y - (block.y + block.h + 1)})
            .empty())
        << text;
  }
}

TEST(MessageBoxLayout, ScaleTwoDoublesEveryLengthAndRendersTheTextLarger) {
  for (const bool titled : {false, true}) {
    MessageBox one(desktop_faces(), end_text, 1, titled);
    MessageBox two(desktop_faces(), end_text, 2, titled);
    // The breaks must not depend on the scale: a line broken elsewhere would also upset the
    // doubled heights below.
    EXPECT_EQ(two.lines(), one.lines());
    EXPECT_EQ(two.width(), 2 * one.width());
    EXPECT_EQ(two.height(), 2 * one.height());
    const auto doubled = [](const Rect& r) { return Rect{2 * r.x, 2 * r.y, 2 * r.w, 2 * r.h}; };
    EXPECT_EQ(two.text_block(), doubled(one.text_block()));
    EXPECT_EQ(two.ok_button(), doubled(one.ok_button()));
    // In the untitled round both title lines are empty, and the comparison still has to hold.
    EXPECT_EQ(two.title_line(), doubled(one.title_line()));

    const Bitmap small = one.picture();
    const Bitmap large = two.picture();
    // The button's mark is two pixels wide at scale 2.
    const Rect ok = two.ok_button();
    // Row 1 is still black and row 2 is not, so the mark is exactly two pixels thick here. The
    // middle column keeps clear of the corners.
    EXPECT_EQ(large.at(ok.x + ok.w / 2, ok.y + 1), platform::rgb(0, 0, 0));
    EXPECT_NE(large.at(ok.x + ok.w / 2, ok.y + 2), platform::rgb(0, 0, 0));
    // The text drawn anew at twice the size: ink about twice as wide and tall, and not the
    // small picture's pixels enlarged.
    const Rect a = dark_ink(small, one.text_block());
    const Rect b = dark_ink(large, two.text_block());
    // Letters drawn at another size are rounded to pixels afresh, so their ink is only roughly
    // doubled, unlike the exact lengths above.
    EXPECT_NEAR(b.w, 2 * a.w, 8);
    EXPECT_NEAR(b.h, 2 * a.h, 4);
    EXPECT_NE(large, platform::enlarged(small, 2));
  }
}

// The one rule for a box's scale on every backend: the largest at or below the window's at
// which the whole box lies in the room it has.
TEST(MessageBoxLayout, ABoxTakesTheLargestScaleUpToTheWindowsThatFitsItsRoom) {
  struct Case {
    const char* what;
    int unit_width, unit_height, room_width, room_height, most, scale;
  };
  const Case cases[] = {
      {"room for more than the window's: the window's", 394, 115, 3840, 2160, 4, 4},
      {"exactly the room at the window's scale", 394, 115, 1182, 345, 3, 3},
      {"one pixel short at the window's scale", 394, 115, 1181, 345, 3, 2},
      {"the width decides", 394, 115, 800, 2000, 8, 2},
      {"the height decides", 394, 115, 4000, 300, 8, 2},
      {"room for exactly one", 394, 115, 394, 115, 6, 1},
      {"smaller than the box at 1: still 1", 394, 115, 240, 90, 4, 1},
      {"no room at all: 1", 394, 115, 0, -16, 4, 1},
      {"a window at scale 1 keeps its box at 1", 394, 115, 3840, 2160, 1, 1},
      {"a scale below 1 counts as 1", 394, 115, 3840, 2160, 0, 1},
      {"a box of no size: the window's", 0, 115, 100, 100, 5, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        MessageBox::fitting_scale(c.unit_width, c.unit_height, c.room_width, c.room_height, c.most),
        c.scale)
        << c.what;
  }
  // At compile time too: the backends may hold it in a constant.
  static_assert(MessageBox::fitting_scale(394, 115, 1200, 800, 8) == 3);
}

// A box whose view changes size while it is open is drawn at the new scale as if it had
// opened at it, and a closing key pressed before still closes it.
TEST(MessageBoxLayout, ABoxRescaledWhileOpenIsTheBoxOfItsNewScaleAndKeepsItsKeys) {
  MessageBox box(desktop_faces(), end_text, 3, true);
  box.key_down(27, false);
  box.rescale(2);
  MessageBox two(desktop_faces(), end_text, 2, true);
  EXPECT_EQ(box.scale(), 2);
  EXPECT_EQ(box.width(), two.width());
  EXPECT_EQ(box.ok_button(), two.ok_button());
  EXPECT_EQ(box.picture(), two.picture());
  EXPECT_TRUE(box.key_up(27));
}

TEST(MessageBoxLayout, WithoutAWindowManagerTheBoxDrawsItsOwnTitleLine) {
  MessageBox plain(desktop_faces(), end_text, 1, false);
  MessageBox titled(desktop_faces(), end_text, 1, true);
  const Rect title = titled.title_line();
  EXPECT_TRUE(plain.title_line().empty());
  ASSERT_FALSE(title.empty());
  // At least, not exactly: the title may bring spacing of its own.
  EXPECT_GE(titled.height(), plain.height() + title.h);
  EXPECT_EQ(titled.lines(), plain.lines());
  const Bitmap picture = titled.picture();
  // The title's light letters on the dark line, near its left end.
  int light = 0;
  for (int y = title.y; y < title.y + title.h; ++y) {
    for (int x = title.x; x < title.x + title.w; ++x)
      light += (picture.at(x, y) & 0xFF) > 200 && ((picture.at(x, y) >> 16) & 0xFF) > 200;
  }
  // A count well above zero, so that a few stray light pixels do not pass for lettering.
  EXPECT_GT(light, 20);
  EXPECT_LT(title.y + title.h, titled.text_block().y);
}

TEST(MessageBoxInput, ReturnSpaceAndEscapeCloseItAndEveryOtherKeyIsSwallowed) {
  // Codes 49, 98, 101, 112 and 116 act in the game, yet must do nothing to an open box.
  const std::pair<platform::Integer, bool> keys[] = {
      {13, true},   {32, true},   {27, true},  {49, false}, {98, false}, {101, false},
      {112, false}, {116, false}, {65, false}, {0, false},  {9, false}};
  for (const auto& [key, closes] : keys) {
    EXPECT_EQ(MessageBox::closes_on_key(key), closes) << key;
    // A new box for each key, so no earlier press is remembered. The false passed to key_down
    // marks a first press, not a repeat.
    MessageBox box(desktop_faces(), "You got 4796 points!", 1, false);
    box.key_down(key, false);
    EXPECT_EQ(box.key_up(key), closes) << key;
  }
}

// What the keyboard sends the box, in order, and after which of those events the box closes
// (-1: it stays open through all of them).
struct KeySequence {
  const char* what;
  std::vector<std::tuple<char, platform::Integer>> keys;  // 'd' pressed, 'r' repeated, 'u' up
  // An index into keys, counted from 0: pressed then released closes at 1.
  int closes_after;
};

TEST(MessageBoxInput, ItClosesOnTheReleaseOfAClosingKeyFirstPressedWhileItIsOpen) {
  // A release counts only if the box saw that key's first press; a repeat is no substitute.
  // Without this, the release of the Return that closed one box would close the next one unread.
  // In "another key's release", 13 goes up at index 1 without having been pressed here, so the box
  // stays open until 32 goes up at index 2.
  const KeySequence cases[] = {
      {"pressed and released at the box", {{'d', 27}, {'u', 27}}, 1},
      {"pressed at the box, held and repeated, released",
       {{'d', 27}, {'r', 27}, {'r', 27}, {'u', 27}},
       3},
      {"the release of the key that closed the box before", {{'u', 13}}, -1},
      {"held from before the box: repeated, then released",
       {{'r', 27}, {'r', 27}, {'r', 27}, {'u', 27}},
       -1},
      {"held from before, released, then pressed and released at the box",
       {{'r', 27}, {'u', 27}, {'d', 27}, {'r', 27}, {'u', 27}},
       4},
      {"a key that does not close it", {{'d', 65}, {'u', 65}}, -1},
      {"another key's release", {{'d', 32}, {'u', 13}, {'u', 32}}, 2},
      {"pressed at the box while another repeats from before",
       {{'r', 13}, {'d', 32}, {'r', 13}, {'u', 13}, {'u', 32}},
       4},
      {"two keys pressed at the box: the first released closes it",
       {{'d', 32}, {'d', 13}, {'u', 32}},
       2},
  };
  for (const KeySequence& c : cases) {
    MessageBox box(desktop_faces(), "You got 4796 points!", 1, false);
    int closed_after = -1;
    // Stops at the first closing event, so closed_after holds the earliest one.
    for (int i = 0; i < static_cast<int>(c.keys.size()) && closed_after < 0; ++i) {
      const auto [kind, key] = c.keys[static_cast<std::size_t>(i)];
      if (kind == 'u') {
        if (box.key_up(key)) closed_after = i;
      } else {
        box.key_down(key, kind == 'r');
      }
    }
    EXPECT_EQ(closed_after, c.closes_after) << c.what;
  }
}

TEST(MessageBoxInput, AClickClosesItOnlyWhenPressedAndReleasedOnOk) {
  struct Case {
    bool press_on_ok, release_on_ok, closes;
  };
  const Case cases[] = {
      {true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
  for (const Case& c : cases) {
    MessageBox box(desktop_faces(), "You got 4796 points!", 1, false);
    const Rect ok = box.ok_button();
    const int in_x = ok.x + ok.w / 2, in_y = ok.y + ok.h / 2;
    // Near the box's top left corner, well away from the centred button below the text.
    const int out_x = 2, out_y = 2;
    // Taken before the press, as the reference for whether the button's look changed.
    const Bitmap before = box.picture();
    box.pointer_pressed(c.press_on_ok ? in_x : out_x, c.press_on_ok ? in_y : out_y);
    EXPECT_EQ(box.pushed(), c.press_on_ok);
    EXPECT_EQ(box.picture() != before, c.press_on_ok) << "the button looks pushed while held";
    EXPECT_EQ(box.pointer_released(c.release_on_ok ? in_x : out_x, c.release_on_ok ? in_y : out_y),
              c.closes)
        << c.press_on_ok << c.release_on_ok;
  }
  // Held on OK, moved off and back: pushed in only while over it.
  MessageBox box(desktop_faces(), "You got 4796 points!", 1, false);
  const Rect ok = box.ok_button();
  box.pointer_pressed(ok.x + 3, ok.y + 3);
  // Each of these two moves crosses the button's edge, and the true result goes with the change in
  // pushed(). The press is kept while the pointer is away, so coming back pushes the button in
  // again.
  EXPECT_TRUE(box.pointer_moved(0, 0));
  EXPECT_FALSE(box.pushed());
  EXPECT_TRUE(box.pointer_moved(ok.x + 3, ok.y + 3));
  EXPECT_TRUE(box.pushed());
}

}  // namespace
