"""A shortest solution of a board, as the game's key codes, found by breadth-first search.

A board is nine values by position 1 … 9, row by row. The frame stands on one of the four
2 × 2 quadrants (1 top-left, 2 top-right, 3 bottom-left, 4 bottom-right); keypad 2/4/6/8
move it down/left/right/up (a move at the edge does nothing), keypad 5/7 turn its digits
clockwise/counterclockwise. The search runs over (board, frame) states, so the solution is
shortest in key presses.
"""

from collections import deque

SOLVED = (1, 2, 3, 4, 5, 6, 7, 8, 9)
NUMPAD2, NUMPAD4, NUMPAD5, NUMPAD6, NUMPAD7, NUMPAD8 = 98, 100, 101, 102, 103, 104

# The quadrants' positions (0-based) in clockwise order: top-left, top-right,
# bottom-right, bottom-left.
RINGS = {1: (0, 1, 4, 3), 2: (1, 2, 5, 4), 3: (3, 4, 7, 6), 4: (4, 5, 8, 7)}

# Where each move takes the frame from each quadrant; absent means the edge stops it.
MOVES = {
    NUMPAD2: {1: 3, 2: 4},
    NUMPAD8: {3: 1, 4: 2},
    NUMPAD4: {2: 1, 4: 3},
    NUMPAD6: {1: 2, 3: 4},
}


def turn(board, quadrant, clockwise):
    """The board after turning a quadrant: clockwise, each digit moves to the next corner."""
    ring = RINGS[quadrant]
    cells = list(board)
    for i, position in enumerate(ring):
        source = ring[i - 1] if clockwise else ring[(i + 1) % 4]
        cells[position] = board[source]
    return tuple(cells)


def shortest_solution(board, quadrant=1):
    """The fewest key codes that bring the board to 1 … 9, the frame starting on quadrant."""
    start = (tuple(board), quadrant)
    if sorted(start[0]) != list(SOLVED):
        raise ValueError(f"not a board of the digits 1 to 9: {board}")
    came_from = {start: None}
    queue = deque([start])
    while queue:
        state = queue.popleft()
        cells, where = state
        if cells == SOLVED:
            keys = []
            while came_from[state] is not None:
                state, key = came_from[state]
                keys.append(key)
            return keys[::-1]
        following = [((turn(cells, where, True), where), NUMPAD5),
                     ((turn(cells, where, False), where), NUMPAD7)]
        following += [((cells, moves[where]), key) for key, moves in MOVES.items()
                      if where in moves]
        for nxt, key in following:
            if nxt not in came_from:
                came_from[nxt] = (state, key)
                queue.append(nxt)
    raise AssertionError("every board of the digits 1 to 9 can be solved")
