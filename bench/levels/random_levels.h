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

// Boxes anywhere on the free cells, the level as drawn by chance: most such
// levels have a box stuck from the start.
game::Board randomLevel(uint64_t seed);

// The harder kind a level maker draws: the targets first, then each box on
// a free cell from which a lone box could be pushed onto some target (over
// floor, never across a target), so that no box is lost from the start.
inline constexpr uint64_t kLiveSetSeed = 20261226;
game::Board randomLevelLiveBoxes(uint64_t seed);

// Levels seed, seed + 1, ... of one kind.
std::vector<game::Board> randomLevels(int count, uint64_t seed, game::Board (*kind)(uint64_t) = randomLevel);

}  // namespace benchlevels
