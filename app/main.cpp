// Swivlet: turn the quadrants until the digits read 1 to 9.
#include "game/form1.h"
#include "platform/core/say.h"
#include "platform/sdl/sdl_backend.h"

int main() {
  return platform::run_or_say([] {
    game::Form1 form;
    return platform::run_in_window(form);
  });
}
