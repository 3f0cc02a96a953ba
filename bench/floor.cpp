// The floor: the least an SDL program can do here to show Swivlet's window, for comparison.
//
// The same borderless 179 × 98 window on SDL's window surface, with the game's hints and
// subsystems, painted once and then left to wait for events until the program is killed.
// With --wake-every-10ms it wakes a hundred times a second instead, doing nothing: the
// least that any program with a 10 ms timer pays for its wakeups on this machine.
#include <SDL.h>
#include <poll.h>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
  const bool wake = argc > 1 && std::strcmp(argv[1], "--wake-every-10ms") == 0;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("Floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        179, 98, SDL_WINDOW_BORDERLESS);
  if (window == nullptr) {
    std::fprintf(stderr, "floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) {
    std::fprintf(stderr, "floor: %s\n", SDL_GetError());
    return 1;
  }
  // A black border around a light grey client, like the game's window without its picture.
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  const SDL_Rect client{1, 1, surface->w - 2, surface->h - 2};
  SDL_FillRect(surface, &client, SDL_MapRGB(surface->format, 192, 192, 192));
  SDL_UpdateWindowSurface(window);

  if (wake) {
    for (;;) poll(nullptr, 0, 10);
  }
  SDL_Event event;
  while (SDL_WaitEvent(&event) != 0) {
    if (event.type == SDL_QUIT) break;
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
