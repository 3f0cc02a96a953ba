// Form1: the board, the scramble, start-up, the timers, the selector and the keys.
#include "game/form1.h"

#include <array>
#include <cmath>
#include <string>

#include "game/identity.h"
#include "platform/core/convert.h"

namespace game {

namespace {

using platform::Colour;
using platform::integer_to_text;
using platform::text_to_double;
using platform::text_to_integer;

// One write of a turn: the Caption of Label<label> takes the decimal text of cell<cell>.
struct Write {
  int label;
  int cell;
};
using TurnTable = std::array<std::array<Write, 4>, 4>;  // by quadrant, four writes each

// Clockwise: top-left to top-right, top-right to bottom-right, bottom-right to bottom-left,
// bottom-left to top-left.
constexpr TurnTable clockwise{{
    {{{1, 4}, {2, 1}, {4, 5}, {5, 2}}},
    {{{2, 5}, {3, 2}, {5, 6}, {6, 3}}},
    {{{4, 7}, {5, 4}, {7, 8}, {8, 5}}},
    {{{5, 8}, {6, 5}, {8, 9}, {9, 6}}},
}};

// Counterclockwise: top-left to bottom-left, bottom-left to bottom-right, bottom-right to
// top-right, top-right to top-left.
constexpr TurnTable counterclockwise{{
    {{{1, 2}, {2, 5}, {4, 1}, {5, 4}}},
    {{{2, 3}, {3, 6}, {5, 2}, {6, 5}}},
    {{{4, 5}, {5, 8}, {7, 4}, {8, 7}}},
    {{{5, 6}, {6, 9}, {8, 5}, {9, 8}}},
}};

constexpr std::array cells{&Form1::cell1, &Form1::cell2, &Form1::cell3,
                           &Form1::cell4, &Form1::cell5, &Form1::cell6,
                           &Form1::cell7, &Form1::cell8, &Form1::cell9};
constexpr std::array labels{&Form1::Label1, &Form1::Label2, &Form1::Label3,
                            &Form1::Label4, &Form1::Label5, &Form1::Label6,
                            &Form1::Label7, &Form1::Label8, &Form1::Label9};

// The skin holders of pictures 1 … 4.
constexpr std::array holders{&Form1::rot1, &Form1::rot2, &Form1::Image2, &Form1::Image3};

// The digits' colours for colour steps 1 … 10 (0x00BBGGRR).
constexpr std::array<Colour, 10> text_colours{
    0x00000000,  // black
    0x00C0C0C0,  // light grey
    0x00808080,  // grey
    0x00FFFFFF,  // white
    0x000000C0,  // dark red
    0x000000FF,  // red
    0x00800080,  // purple
    0x00C000C0,  // magenta
    0x00008000,  // dark green
    0x0000FF00,  // bright green, the window's back colour
};

// The colours of a solved board: system colours of button text and button face.
constexpr Colour solved_back_colour = platform::system_colour::button_text;
constexpr Colour solved_fore_colour = platform::system_colour::button_face;

constexpr Integer lowest_score = -32768;

const std::string credits = std::string("(c) 2026 The Swivlet developers, ") + identity::contact;
const std::string end_message =
    "Thanks for playing Swivlet! v.0.7 " + credits + " This game is under construction!";
const std::string farewell_message = "Thanks for playing Swivlet v.0.7! " + credits;

// Key codes (Windows virtual keys).
constexpr Integer VK_ESCAPE = 27;
constexpr Integer VK_F1 = 112;
constexpr Integer VK_F5 = 116;
constexpr Integer VK_NUMPAD2 = 98;
constexpr Integer VK_NUMPAD4 = 100;
constexpr Integer VK_NUMPAD5 = 101;
constexpr Integer VK_NUMPAD6 = 102;
constexpr Integer VK_NUMPAD7 = 103;
constexpr Integer VK_NUMPAD8 = 104;

}  // namespace

Form1::Form1() {
  Load = [this] { Form_Load(); };
  KeyDown = [this](Integer& KeyCode, Integer Shift) { Form_KeyDown(KeyCode, Shift); };
  Timer1.Tick = [this] { Timer1_Timer(); };
  Timer2.Tick = [this] { Timer2_Timer(); };
  Timer3.Tick = [this] { Timer3_Timer(); };
  Timer4.Tick = [this] { Timer4_Timer(); };
  Timer5.Tick = [this] { Timer5_Timer(); };
}

Integer& Form1::cell(int position) {
  return this->*cells.at(position - 1);
}

platform::Label& Form1::label(int position) {
  return this->*labels.at(position - 1);
}

// The scramble: frame, quadrant and score home, then twenty draws on the board as it is.
void Form1::moniarvonta() {
  score = 5000;
  Shape1.Top(340);
  Shape1.Left(840);
  quadrant = 1;
  for (int draw = 1; draw <= 20; ++draw) arvo();
  drawn = 0;
}

// One draw: 1 … 4 turns that quadrant counterclockwise, 5 turns nothing.
void Form1::arvo() {
  const platform::Single r = rnd();
  drawn = platform::to_integer(std::floor(static_cast<double>(r) * 5 + 1));
  rotateccw(drawn);
  drawn = 0;
  resync();
}

void Form1::rotatecw(Integer which) {
  turn(Direction::clockwise, which);
}

void Form1::rotateccw(Integer which) {
  turn(Direction::counterclockwise, which);
}

// Each quadrant is tested on its own; a number outside 1 … 4 writes nothing. All four values
// come from the cells as they were, since no cell changes before the resync that follows.
void Form1::turn(Direction direction, Integer which) {
  const TurnTable& table = direction == Direction::clockwise ? clockwise : counterclockwise;
  for (int q = 1; q <= 4; ++q) {
    if (which == q) {
      for (const Write write : table.at(q - 1)) {
        label(write.label).Caption(integer_to_text(cell(write.cell)));
      }
    }
  }
}

// The texts are the board: all nine cells are read back from them after every turn.
void Form1::resync() {
  for (int position = 1; position <= 9; ++position) {
    cell(position) = text_to_integer(label(position).Caption());
  }
}

// A move steps the frame one row or column unless it stands at the move's edge, and brings
// the quadrant along. The position is read back from the frame each time; the second
// quadrant test sees the result of the first.
void Form1::move(Coordinate coordinate, platform::Single edge, platform::Single step, Integer from1,
                 Integer to1, Integer from2, Integer to2) {
  const auto read = [&] { return coordinate == Coordinate::top ? Shape1.Top() : Shape1.Left(); };
  if (read() == edge) return;
  const platform::Single moved = platform::to_single(static_cast<double>(read()) + step);
  if (coordinate == Coordinate::top) {
    Shape1.Top(moved);
  } else {
    Shape1.Left(moved);
  }
  if (quadrant == from1) quadrant = to1;
  if (quadrant == from2) quadrant = to2;
}

void Form1::movedown() {
  move(Coordinate::top, 700, 360, 1, 3, 2, 4);
}
void Form1::moveup() {
  move(Coordinate::top, 340, -360, 3, 1, 4, 2);
}
void Form1::moveleft() {
  move(Coordinate::left, 840, -360, 2, 1, 4, 3);
}
void Form1::moveright() {
  move(Coordinate::left, 1200, 360, 1, 2, 3, 4);
}

void Form1::quit() {
  message_box(farewell_message);
  end();
}

void Form1::showskin(Integer picture) {
  Picture((this->*holders.at(picture - 1)).Picture());
}

void Form1::nextcolour() {
  if (colourstep >= 10) {
    colourstep = 1;
  } else {
    colourstep = platform::add(colourstep, 1);
  }
  const Colour colour = text_colours.at(colourstep - 1);
  for (int position = 1; position <= 9; ++position) label(position).ForeColor(colour);
}

void Form1::Form_Load() {
  score = 5000;
  quadrant = 1;
  for (int position = 1; position <= 9; ++position) cell(position) = static_cast<Integer>(position);
  moniarvonta();
  for (int position = 1; position <= 9; ++position) {
    label(position).Caption(integer_to_text(cell(position)));
  }
}

// The first equal code picks the action; the modifier state is never read.
void Form1::Form_KeyDown(Integer& KeyCode, Integer /*Shift*/) {
  const Integer code = KeyCode;
  if (code == VK_ESCAPE) {
    quit();
  } else if (code == '1') {
    showskin(1);
  } else if (code == '2') {
    showskin(2);
  } else if (code == '3') {
    showskin(3);
  } else if (code == '4') {
    showskin(4);
  } else if (code == VK_NUMPAD2) {
    movedown();
  } else if (code == VK_F5) {
    nextcolour();
  } else if (code == VK_F1) {
    moniarvonta();
  } else if (code == VK_NUMPAD8) {
    moveup();
  } else if (code == VK_NUMPAD4) {
    moveleft();
  } else if (code == VK_NUMPAD6) {
    moveright();
  } else if (code == VK_NUMPAD5) {
    rotatecw(quadrant);
    resync();
  } else if (code == VK_NUMPAD7) {
    rotateccw(quadrant);
    resync();
  }
}

// The quadrant indicator, off-screen: Label10 shows the selected quadrant.
void Form1::Timer1_Timer() {
  Label10.Caption(integer_to_text(quadrant));
}

// The solved check reads all nine texts as numbers on every tick.
void Form1::Timer2_Timer() {
  bool solved = true;
  for (int position = 1; position <= 9; ++position) {
    if (text_to_double(label(position).Caption()) != position) solved = false;
  }
  if (!solved) return;
  beep();
  for (int position = 1; position <= 9; ++position) label(position).BackColor(solved_back_colour);
  for (int position = 1; position <= 9; ++position) label(position).ForeColor(solved_fore_colour);
  Timer4.Enabled(true);
}

// Arms the solved check about a second after start; later ticks change nothing.
void Form1::Timer3_Timer() {
  Timer2.Enabled(true);
}

void Form1::Timer4_Timer() {
  message_box("You got " + integer_to_text(score) + " points!");
  message_box(end_message);
  end();
}

// Departure 1 (docs/departures.md): the score stops at its lowest value instead of raising
// the overflow error that would end a slow game after about 189 seconds.
void Form1::Timer5_Timer() {
  if (score > lowest_score) score = platform::subtract(score, 2);
}

}  // namespace game
