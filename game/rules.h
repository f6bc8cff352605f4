#pragma once
// What one arrow key does on the board, the one rule of play: the play loop
// turns its outcome into drawing and sound, the level tools search with it.
//
// The tests run in a fixed order, each on the code it reads: first the cell
// ahead, and only when a box stands there the cell beyond. The player never
// enters a Target; a box pushed onto one becomes a Wall there.

#include <cstdint>

#include "game/board.h"

namespace game {

enum class MoveOutcome {
    Blocked,  // nothing changes
    Step,     // the player moves one cell
    Push,     // the player moves, the box ahead moves one cell on
    Fix,      // as Push, but the box lands on a Target and becomes a Wall
};

// The first test, on the cell ahead alone. Push here means a box is in the
// way and the cell beyond decides (boxOutcome).
constexpr MoveOutcome aheadOutcome(int16_t ahead) {
    if (ahead == code(TileCode::Wall) || ahead == code(TileCode::Target)) return MoveOutcome::Blocked;
    return ahead == code(TileCode::Box) ? MoveOutcome::Push : MoveOutcome::Step;
}

// The second test, for a box in the way, on the cell beyond it.
constexpr MoveOutcome boxOutcome(int16_t beyond) {
    if (beyond == code(TileCode::Wall) || beyond == code(TileCode::Box)) return MoveOutcome::Blocked;
    return beyond == code(TileCode::Target) ? MoveOutcome::Fix : MoveOutcome::Push;
}

// What a push or a fix leaves: the box's old cell, and the cell it lands on.
inline constexpr int16_t kBoxLeavesBehind = code(TileCode::Floor);
constexpr int16_t boxLandsAs(MoveOutcome pushOrFix) {
    return pushOrFix == MoveOutcome::Fix ? code(TileCode::Wall) : code(TileCode::Box);
}

// Judges the move of the player standing at `from` and applies it to the
// board (the player is not on the board: moving it is the caller's). Every
// test reads through Board::at, so one reaching past an edge throws error 9
// before anything has changed.
MoveOutcome makeMove(Board& board, Cell from, Step step);

}  // namespace game
