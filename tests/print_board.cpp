// Prints the board after start-up, position 1 to 9: what a new run of the game shows.
#include <cstdio>

#include "faces.h"
#include "game/form1.h"
#include "platform/headless/headless_port.h"

int main() {
  platform::HeadlessPort backend{testing_support::desktop_faces()};
  game::Form1 form;
  backend.load(form);
  std::printf("%d %d %d %d %d %d %d %d %d\n", form.cell1, form.cell2, form.cell3, form.cell4,
              form.cell5, form.cell6, form.cell7, form.cell8, form.cell9);
  return 0;
}
