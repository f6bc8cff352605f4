#pragma once
// The level solver as it stood before the search over push states: A* over
// pushes costing moves, the bound a sum of each box's nearest target, a
// box frozen against walls the one deadlock it knows. Kept only as the
// yardstick of the solver benchmark, which runs it beside today's.

#include <cstddef>
#include <optional>
#include <string>

#include "game/board.h"

namespace solver_1_0 {

struct Solution {
    std::string moves;  // L R U D, one letter per move
    int pushes = 0;
};

struct SolveStats {
    size_t statesExpanded = 0;
    size_t statesStored = 0;
};

std::optional<Solution> solve(const game::Board& board, SolveStats* stats = nullptr);

}  // namespace solver_1_0
