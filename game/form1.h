// Form1: the game. Its state fields, its own procedures and its event handlers.
#pragma once

#include "platform/core/types.h"
#include "ui/form1_design.h"

namespace game {

using platform::Integer;

class Form1 : public ui::Form1Design {
 public:
  // Creates the window and its controls as designed and binds their events.
  Form1();

  // State, in the declared order; all 0 when the window is created.
  Integer cell1 = 0, cell2 = 0, cell3 = 0, cell4 = 0, cell5 = 0, cell6 = 0, cell7 = 0, cell8 = 0,
          cell9 = 0;  // the value at board positions 1 … 9
  Integer drawn = 0;  // the draw of arvo while it runs, else 0
  Integer score = 0;
  Integer colourstep = 0;
  Integer quadrant = 0;  // the selected quadrant, 1 … 4

  // The board: the scramble, one random draw, the quadrant turns and the re-read.
  void moniarvonta();
  void arvo();
  void rotatecw(Integer which);
  void rotateccw(Integer which);
  void resync();

  // The selector frame and the selected quadrant.
  void movedown();
  void moveup();
  void moveleft();
  void moveright();

  // The ends of the game, and the look of the board.
  void quit();
  void showskin(Integer picture);
  void nextcolour();

  // Event handlers.
  void Form_Load();
  void Form_KeyDown(Integer& KeyCode, Integer Shift);
  void Timer1_Timer();
  void Timer2_Timer();
  void Timer3_Timer();
  void Timer4_Timer();
  void Timer5_Timer();

 private:
  enum class Direction { clockwise, counterclockwise };
  void turn(Direction direction, Integer which);
  enum class Coordinate { left, top };
  void move(Coordinate coordinate, platform::Single edge, platform::Single step, Integer from1,
            Integer to1, Integer from2, Integer to2);
  Integer& cell(int position);
  platform::Label& label(int position);
};

}  // namespace game
