// The reliability tests' own model of the board: turns, frame places and a shortest solver.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <vector>

namespace reliability {

using Board = std::array<int, 9>;  // values by position 1 … 9
inline constexpr Board solved{1, 2, 3, 4, 5, 6, 7, 8, 9};

// Virtual-key codes of the game's keys.
namespace key {
inline constexpr int escape = 27, f1 = 112, f5 = 116;
inline constexpr int skin1 = 49, skin4 = 52;
inline constexpr int down = 98, left = 100, clockwise = 101, right = 102, counterclockwise = 103,
                     up = 104;
}  // namespace key

// Where the frame stands, in twips, for quadrants 1 … 4.
struct FramePlace {
  float left;
  float top;
};
inline constexpr std::array<FramePlace, 4> frame_places{
    {{840, 340}, {1200, 340}, {840, 700}, {1200, 700}}};

// Quadrants lie in two rows of two: 1 2 over 3 4. A move off the edge keeps the quadrant.
inline int moved(int quadrant, int key_code) {
  const int row = (quadrant - 1) / 2;
  const int column = (quadrant - 1) % 2;
  switch (key_code) {
    case key::down:
      return 3 + column;
    case key::up:
      return 1 + column;
    case key::left:
      return 1 + 2 * row;
    case key::right:
      return 2 + 2 * row;
    default:
      return quadrant;
  }
}

// A quarter turn of the quadrant's four values, clockwise or not.
inline Board turned(const Board& board, int quadrant, bool clockwise) {
  static constexpr std::array<int, 4> top_left{0, 1, 3, 4};  // 0-based position
  const int tl = top_left.at(static_cast<std::size_t>(quadrant - 1));
  // The quadrant's positions in clockwise order: top-left, top-right, bottom-right, bottom-left.
  const std::array<int, 4> ring{tl, tl + 1, tl + 4, tl + 3};
  Board after = board;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t to = clockwise ? (i + 1) % 4 : (i + 3) % 4;
    after.at(static_cast<std::size_t>(ring.at(to))) =
        board.at(static_cast<std::size_t>(ring.at(i)));
  }
  return after;
}

inline bool is_permutation_of_1_to_9(const Board& board) {
  Board sorted = board;
  std::sort(sorted.begin(), sorted.end());
  return sorted == solved;
}

// A turn of the solver: which quadrant, which way.
struct Turn {
  int quadrant;
  bool clockwise;
};

// Shortest turn sequences to the solved board, from a breadth-first search over all 9!
// boards done once.
class Solver {
 public:
  Solver() : distance_(factorial9, unreached) {
    std::deque<Board> queue{solved};
    distance_.at(rank(solved)) = 0;
    while (!queue.empty()) {
      const Board board = queue.front();
      queue.pop_front();
      const std::uint8_t next = distance_.at(rank(board)) + 1;
      for (const Turn turn : turns()) {
        const Board after = turned(board, turn.quadrant, turn.clockwise);
        std::uint8_t& seen = distance_.at(rank(after));
        if (seen == unreached) {
          seen = next;
          queue.push_back(after);
        }
      }
    }
  }

  // The turns that take `board` to the solved board, fewest first found.
  [[nodiscard]] std::vector<Turn> solve(Board board) const {
    if (!is_permutation_of_1_to_9(board)) throw std::invalid_argument("not a board");
    std::vector<Turn> path;
    while (board != solved) {
      const std::uint8_t here = distance_.at(rank(board));
      for (const Turn turn : turns()) {
        const Board after = turned(board, turn.quadrant, turn.clockwise);
        if (distance_.at(rank(after)) + 1 == here) {
          path.push_back(turn);
          board = after;
          break;
        }
      }
    }
    return path;
  }

  [[nodiscard]] int distance(const Board& board) const { return distance_.at(rank(board)); }

 private:
  static constexpr std::size_t factorial9 = 362880;
  static constexpr std::uint8_t unreached = 255;

  static std::array<Turn, 8> turns() {
    return {{{1, true},
             {1, false},
             {2, true},
             {2, false},
             {3, true},
             {3, false},
             {4, true},
             {4, false}}};
  }

  // The board's place among all permutations (its Lehmer code).
  static std::size_t rank(const Board& board) {
    std::size_t result = 0;
    for (std::size_t i = 0; i < 9; ++i) {
      std::size_t smaller_after = 0;
      for (std::size_t j = i + 1; j < 9; ++j) smaller_after += board[j] < board[i] ? 1 : 0;
      result = result * (9 - i) + smaller_after;
    }
    return result;
  }

  std::vector<std::uint8_t> distance_;
};

// The keys that solve `board` with the frame at `quadrant`: each turn's frame moves, then it.
inline std::vector<int> solving_keys(const Solver& solver, const Board& board, int quadrant) {
  std::vector<int> keys;
  for (const Turn turn : solver.solve(board)) {
    const int row = (turn.quadrant - 1) / 2;
    const int column = (turn.quadrant - 1) % 2;
    if ((quadrant - 1) / 2 != row) keys.push_back(row == 0 ? key::up : key::down);
    if ((quadrant - 1) % 2 != column) keys.push_back(column == 0 ? key::left : key::right);
    keys.push_back(turn.clockwise ? key::clockwise : key::counterclockwise);
    quadrant = turn.quadrant;
  }
  return keys;
}

}  // namespace reliability
