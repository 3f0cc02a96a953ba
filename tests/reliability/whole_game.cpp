// One whole game on the headless backend, for valgrind: start-up, every key, the window
// drawn, a scramble, a solve and the end. Exits 0 when the game ends as it should.
#include <cstdint>
#include <cstdio>
#include <string>

#include "board_model.h"
#include "faces.h"
#include "game/form1.h"
#include "platform/headless/headless_port.h"

namespace {

namespace key = reliability::key;

int fail(const std::string& what) {
  std::fprintf(stderr, "whole game: %s\n", what.c_str());
  return 1;
}

reliability::Board board(const game::Form1& f) {
  return {f.cell1, f.cell2, f.cell3, f.cell4, f.cell5, f.cell6, f.cell7, f.cell8, f.cell9};
}

// Draws the window and reads every pixel of it, so that memcheck sees any pixel made from
// memory nobody wrote; a window of one colour has lost its picture and its digits.
bool draws(platform::HeadlessPort& backend, int scale) {
  const platform::Bitmap window = backend.render(scale);
  if (window.width() != 179 * scale || window.height() != 98 * scale) return false;
  const std::uint32_t corner = platform::HeadlessPort::pixel(window, 0, 0);
  int others = 0;
  for (int y = 0; y < window.height(); ++y) {
    for (int x = 0; x < window.width(); ++x) {
      if (platform::HeadlessPort::pixel(window, x, y) != corner) ++others;
    }
  }
  return others > 0;
}

int play() {
  game::Form1 form;
  platform::HeadlessPort backend{testing_support::desktop_faces()};
  backend.load(form);
  if (!draws(backend, 1)) return fail("the start window was not drawn");

  // Every key the game knows but Escape, twice round, with the clock moving.
  const int keys[] = {key::down,
                      key::right,
                      key::clockwise,
                      key::up,
                      key::counterclockwise,
                      key::left,
                      key::skin1,
                      key::skin1 + 1,
                      key::skin1 + 2,
                      key::skin4,
                      key::f5,
                      key::f5,
                      key::f1,
                      'A',
                      0};
  for (int round = 0; round < 2; ++round) {
    for (const int code : keys) {
      backend.press(static_cast<platform::Integer>(code), round);
      backend.advance(37);
    }
    if (!draws(backend, round + 1)) return fail("the window was not drawn after the keys");
  }

  backend.on_message = [&](const std::string&) {
    backend.press(key::escape);  // ignored while the box is open
    backend.advance(100);
  };
  const reliability::Solver solver;
  for (const int code : reliability::solving_keys(solver, board(form), form.quadrant)) {
    backend.press(static_cast<platform::Integer>(code));
    backend.advance(3);
  }
  if (board(form) != reliability::solved) return fail("the solve did not solve the board");
  backend.advance(1000);
  if (!draws(backend, 1)) return fail("the solved window was not drawn");

  if (!backend.ended()) return fail("a solved game did not end");
  if (backend.exit_status() != 0) return fail("status " + std::to_string(backend.exit_status()));
  if (backend.messages().size() != 2 || !backend.messages()[0].starts_with("You got ")) {
    return fail("the end did not show the score and the end message");
  }
  std::printf("whole game: %d beeps, %zu messages, %d repaints, ended with status %d\n",
              backend.beeps(), backend.messages().size(), backend.repaints(),
              backend.exit_status());
  return 0;
}

}  // namespace

int main() {
  return play();
}
