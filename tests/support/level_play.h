#pragma once
// Levels played move by move with the game's own rule, for the tests that
// hold the solver to it: a solution played through, and the fewest moves
// found by a plain breadth-first search over the player and the whole board.

#include <optional>
#include <string>

#include "game/board.h"
#include "game/rules.h"
#include "tools/level/moves.h"

namespace testsupport {

// A board from a level drawing as `werkzeug level make` reads one; throws
// (failing the test) when the drawing is no level.
game::Board drawn(const std::string& text);

int boxesOf(const game::Board& board);
level::Direction directionOf(char letter);  // L R U D

// One move as the game makes it; nothing when it tests a cell past the
// board (error 9, which would end the game).
std::optional<game::MoveOutcome> tryMove(level::Play& play, level::Direction d);

// True when the last of the moves places the last box and no move before it
// is blocked, leaves the board or comes after the level has ended.
bool playsThrough(const game::Board& board, const std::string& moves);

// The fewest moves that place every box; -1 when none do. Slow, but plainly
// right.
int fewestMovesByPlay(const game::Board& board);

}  // namespace testsupport
