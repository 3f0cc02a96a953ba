// Swivlet: turn the quadrants until the digits read 1 to 9.
#include <cstdio>
#include <exception>

#include "game/form1.h"
#include "platform/platform_error.h"
#include "platform/sdl/sdl_backend.h"

int main() {
  try {
    game::Form1 form;
    return platform::run_in_window(form);
  } catch (const platform::PlatformError& error) {
    std::fprintf(stderr, "swivlet: %s\n", error.what());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "swivlet: internal error: %s\n", error.what());
  }
  return 1;
}
