#pragma once
// An exact solver for a level under the move rules: A* over pushes, each push
// costing the player's walk to the box plus the push itself, with an
// admissible bound (the pushes each box needs at least to reach a target), so
// the first solution found is a shortest one in moves. Only states that can
// provably never be completed are dropped.

#include <cstddef>
#include <optional>
#include <string>

#include "game/board.h"

namespace level {

struct Solution {
    std::string moves;  // L R U D, one letter per move
    int pushes = 0;     // moves that pushed or fixed a box
};

struct SolveStats {
    size_t statesExpanded = 0;
    size_t statesStored = 0;
};

// A shortest solution from the player at column 2, row 2, or nothing when no
// sequence of moves places every box. A level without boxes is solved by no
// move at all.
std::optional<Solution> solve(const game::Board& board, SolveStats* stats = nullptr);

// Whether any move or push that can happen in play would test a cell past
// the board's edge (which ends the game with error 9).
bool reachesPastBoard(const game::Board& board);

}  // namespace level
