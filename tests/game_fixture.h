// A loaded Form1 on the headless backend, and helpers to read and set its board.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "faces.h"
#include "game/form1.h"
#include "game/identity.h"
#include "platform/core/convert.h"
#include "platform/headless/headless_port.h"

namespace testing_support {

using Board = std::array<int, 9>;  // values by position 1 … 9
inline constexpr Board solved{1, 2, 3, 4, 5, 6, 7, 8, 9};

// The game's closing texts. The address is the build's (SWIVLET_CONTACT, swivlet@example.org
// unless set).
inline const std::string credits =
    std::string("(c) 2026 The Swivlet developers, ") + game::identity::contact;
inline const std::string farewell = "Thanks for playing Swivlet v.0.7! " + credits;
inline const std::string end_message =
    "Thanks for playing Swivlet! v.0.7 " + credits + " This game is under construction!";

inline std::array<platform::Label*, 9> cell_labels(game::Form1& form) {
  return {&form.Label1, &form.Label2, &form.Label3, &form.Label4, &form.Label5,
          &form.Label6, &form.Label7, &form.Label8, &form.Label9};
}

inline Board cells(const game::Form1& form) {
  return {form.cell1, form.cell2, form.cell3, form.cell4, form.cell5,
          form.cell6, form.cell7, form.cell8, form.cell9};
}

inline Board texts(game::Form1& form) {
  Board board{};
  const auto labels = cell_labels(form);
  for (std::size_t i = 0; i < 9; ++i) board[i] = std::stoi(labels[i]->Caption());
  return board;
}

// Puts a board in place as a player's turns would leave it: texts written, cells re-read.
inline void set_board(game::Form1& form, const Board& board) {
  const auto labels = cell_labels(form);
  for (std::size_t i = 0; i < 9; ++i) {
    labels[i]->Caption(platform::integer_to_text(static_cast<platform::Integer>(board[i])));
  }
  form.resync();
}

// Every timer of the form punctual: these tests set boards and read fields at exact times
// as no player could (a board solved without a key, the score read between two ticks), where
// a quiet window's tolerances would let ticks wait. The scheduler's tests show that the
// design's tolerances change no tick, no due time and no output of a game played with keys.
inline void punctual(platform::Form& form) {
  for (platform::Timer* timer : form.timers()) timer->Tolerance(0);
}

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    punctual(form);
    backend.load(form);
  }

  platform::HeadlessPort backend{testing_support::desktop_faces()};
  game::Form1 form;
};

// Everything a key could change.
inline auto snapshot(game::Form1& form, const platform::HeadlessPort& backend) {
  std::vector<std::uint32_t> colours;
  for (const platform::Label* label : testing_support::cell_labels(form)) {
    colours.push_back(label->ForeColor());
  }
  return std::make_tuple(testing_support::cells(form), testing_support::texts(form), form.drawn,
                         form.score, form.colourstep, form.quadrant, form.Shape1.Left(),
                         form.Shape1.Top(), form.Picture().file().data(), colours,
                         backend.messages(), backend.ended(), form.Label10.Caption());
}

// Whether a key-down with this code changes anything, from a game whose frame is in
// `quadrant` and whose window shows no picture yet (so every skin key shows).
inline bool acts(platform::Integer code, platform::Integer shift, platform::Integer quadrant) {
  platform::HeadlessPort backend{testing_support::desktop_faces()};
  game::Form1 form;
  backend.load(form);
  backend.advance(100);  // a score below 5000, so that F1 shows
  if (quadrant == 4) {
    backend.press(98);
    backend.press(102);
  }
  form.Picture(platform::Picture{});
  const auto before = snapshot(form, backend);
  backend.press(code, shift);
  return snapshot(form, backend) != before;
}

}  // namespace testing_support
