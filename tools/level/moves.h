#pragma once
// Moves as the tools write them (one letter L R U D a move), and a player
// replaying them on a board with the game's own move rule.

#include "game/board.h"
#include "game/rules.h"

namespace level {

enum class Direction { Left, Right, Up, Down };
inline constexpr Direction kDirections[] = {Direction::Left, Direction::Right, Direction::Up, Direction::Down};

constexpr game::Step stepOf(Direction d) {
    switch (d) {
        case Direction::Left: return {-1, 0};
        case Direction::Right: return {1, 0};
        case Direction::Up: return {0, -1};
        case Direction::Down: return {0, 1};
    }
    return {0, 0};
}

constexpr char letterOf(Direction d) {
    switch (d) {
        case Direction::Left: return 'L';
        case Direction::Right: return 'R';
        case Direction::Up: return 'U';
        case Direction::Down: return 'D';
    }
    return '?';
}

// A level in play: the board, where the player stands and how many boxes
// have been fixed on targets.
struct Play {
    game::Board board;
    game::Cell player = game::kStart;
    int boxesPlaced = 0;
};

// One arrow key, as the play loop takes it. A test reaching past the board
// throws media::ServiceError (error 9) and leaves `play` as it was.
game::MoveOutcome playMove(Play& play, Direction d);

}  // namespace level
