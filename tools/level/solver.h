#pragma once
// The level solver for the tools: a search (search.h) run to its end, and
// the test for levels whose play would reach past the board.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "game/board.h"
#include "tools/level/search.h"

namespace level {

struct SolveStats {
    size_t statesTaken = 0;  // the search's work
    size_t peakBytes = 0;    // the most its tables held at one time
};

// A shortest solution in moves from the player at column 2, row 2, or nothing when no sequence of moves places
// every box. A level without boxes is solved by no move at all.
std::optional<Solution> solve(const game::Board& board, SolveStats* stats = nullptr);

// What a search given a budget of time came to.
struct BudgetedSolve {
    Verdict verdict = Verdict::Undecided;
    std::optional<Solution> shortest;  // when the search finished on a solvable level
    bool outOfMemory = false;          // it stopped at the memory limit, not the clock
};

// The search run until it finishes, the budget (none: no limit) runs out or
// its tables reach the memory limit.
BudgetedSolve solveWithin(const game::Board& board, std::optional<std::chrono::duration<double>> budget,
                          SearchLimits limits = {});

// How a tool says that it gave up: "undecided after 2 s", or with the memory
// limit as the reason.
std::string undecidedText(const BudgetedSolve& result, std::optional<std::chrono::duration<double>> budget);

// Whether any move or push that can happen in play would test a cell past
// the board's edge (which ends the game with error 9).
bool reachesPastBoard(const game::Board& board);

}  // namespace level
