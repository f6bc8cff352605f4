#pragma once
// The move rules of play: one attempt to move the player one cell, with the
// tests made in the game's order. The player never stands on a Target; a box
// pushed onto a Target turns into a Wall there.

#include "tools/level/board.h"

namespace level {

enum class Direction { Left, Right, Up, Down };
inline constexpr Direction kDirections[] = {Direction::Left, Direction::Right, Direction::Up, Direction::Down};

struct Step {
    int dx, dy;
};
Step stepOf(Direction d);
char letterOf(Direction d);  // L R U D

enum class MoveOutcome {
    Blocked,   // nothing changes
    Step,      // the player moved
    Push,      // the player moved and pushed a box one cell
    Fix,       // the pushed box landed on a Target and became a Wall
    OffBoard,  // a test reached past the board: the game ends with error 9
};

struct Play {
    Board board;
    int col = kStartCol;
    int row = kStartRow;
    int boxesPlaced = 0;
};

// Applies one arrow key to `play`. On OffBoard, `play` is left unchanged.
MoveOutcome tryMove(Play& play, Direction d);

}  // namespace level
