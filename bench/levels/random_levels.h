#pragma once
// Random levels of the full board for measuring the level solver: an
// interior of 12 x 6 cells inside a ring of walls, about one inner cell in
// eight a wall, 3 to 8 boxes and as many targets on free cells, the start
// (column 2, row 2) left free. The same seed gives the same level on every
// machine and standard library: the generator and every draw are our own.

#include <cstdint>
#include <vector>

#include "game/board.h"

namespace benchlevels {

// The set the solver figures are measured on.
inline constexpr int kSetSize = 300;
inline constexpr uint64_t kSetSeed = 20261225;

game::Board randomLevel(uint64_t seed);

// Levels seed, seed + 1, ...
std::vector<game::Board> randomLevels(int count, uint64_t seed);

}  // namespace benchlevels
