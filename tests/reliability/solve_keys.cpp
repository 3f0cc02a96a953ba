// Prints the key codes that solve the board a new game shows, frame at home, one line.
#include <cstdio>

#include "board_model.h"
#include "faces.h"
#include "game/form1.h"
#include "platform/headless/headless_port.h"

int main() {
  game::Form1 form;
  platform::HeadlessPort backend{testing_support::desktop_faces()};
  backend.load(form);
  const reliability::Board board{form.cell1, form.cell2, form.cell3, form.cell4, form.cell5,
                                 form.cell6, form.cell7, form.cell8, form.cell9};
  const char* separator = "";
  for (const int code : reliability::solving_keys(reliability::Solver(), board, form.quadrant)) {
    std::printf("%s%d", separator, code);
    separator = " ";
  }
  std::printf("\n");
  return 0;
}
