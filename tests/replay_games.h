// Games recorded on the headless port as a player plays them, for the replays' tests.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "faces.h"
#include "game/form1.h"
#include "platform/headless/headless_port.h"
#include "platform/replay/replay.h"
#include "reliability/board_model.h"

namespace testing_support {

enum class GameEnd { solve, escape, close };

struct RecordedGame {
  platform::replay::Replay replay;
  platform::Integer score = 0;     // the form's when the game ended
  std::vector<std::string> boxes;  // the texts of the boxes it showed
};

// A seeded game with the design's own timers (tolerances and all): a few dozen random keys
// of every sort with pauses between them, now and then a stall of the whole process (up to
// ten minutes, past the runtime's five-minute merge) or a key with Shift, Ctrl or Alt, then
// the end asked for: the shortest solve from the board as it stands, Esc, or the window's
// close. Each box stays open a while, as the player reads it, and keys typed meanwhile go
// to the box.
inline RecordedGame record_game(unsigned seed, GameEnd end) {
  std::mt19937 random(seed);
  const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  RecordedGame game;
  game.replay.version = "0.7.0";
  game.replay.layout = "keypad";
  game::Form1 form;
  platform::HeadlessPort port(desktop_faces());
  port.on_message = [&](const std::string& text) {
    game.boxes.push_back(text);
    port.advance(200 + below(2000));
    port.press(27);  // the box's, not the game's
    port.advance(below(50));
  };
  port.record(&game.replay);
  port.load(form);
  constexpr int game_keys[] = {reliability::key::f1,
                               reliability::key::f5,
                               '1',
                               '2',
                               '3',
                               '4',
                               reliability::key::down,
                               reliability::key::up,
                               reliability::key::left,
                               reliability::key::right,
                               reliability::key::clockwise,
                               reliability::key::counterclockwise};
  const int presses = 20 + below(40);
  for (int i = 0; i < presses && !port.ended(); ++i) {
    const int pause = below(10);
    if (pause == 0) {
      port.stall(below(8) == 0 ? 300'000 + below(300'000) : 500 + below(20'000));
    } else {
      port.advance(below(pause < 5 ? 40 : 1500));
    }
    int code = game_keys[below(std::size(game_keys))];
    if (below(8) == 0) code = 1 + below(255);
    if (code == reliability::key::escape) code = reliability::key::f5;
    const int shift = below(6) == 0 ? below(8) : 0;
    port.press(static_cast<platform::Integer>(code), static_cast<platform::Integer>(shift));
  }
  if (!port.ended()) {
    port.advance(below(3000));
    switch (end) {
      case GameEnd::solve: {
        static const reliability::Solver solver;
        const reliability::Board board{form.cell1, form.cell2, form.cell3, form.cell4, form.cell5,
                                       form.cell6, form.cell7, form.cell8, form.cell9};
        for (const int code : reliability::solving_keys(solver, board, form.quadrant)) {
          port.advance(below(400));
          port.press(static_cast<platform::Integer>(code));
        }
        port.advance(2000);  // the solved check, the score box and the end box
        break;
      }
      case GameEnd::escape:
        port.press(reliability::key::escape);
        break;
      case GameEnd::close:
        port.close();
        break;
    }
  }
  game.score = form.score;
  game.replay.score = form.score;
  return game;
}

}  // namespace testing_support
