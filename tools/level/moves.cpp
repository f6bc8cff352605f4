#include "tools/level/rules.h"

namespace level {

Step stepOf(Direction d) {
    switch (d) {
        case Direction::Left: return {-1, 0};
        case Direction::Right: return {1, 0};
        case Direction::Up: return {0, -1};
        case Direction::Down: return {0, 1};
    }
    return {0, 0};
}

char letterOf(Direction d) {
    switch (d) {
        case Direction::Left: return 'L';
        case Direction::Right: return 'R';
        case Direction::Up: return 'U';
        case Direction::Down: return 'D';
    }
    return '?';
}

MoveOutcome tryMove(Play& play, Direction d) {
    const auto [dx, dy] = stepOf(d);
    const int nCol = play.col + dx, nRow = play.row + dy;
    if (!onBoard(nCol, nRow)) return MoveOutcome::OffBoard;
    const int16_t next = play.board.at(nCol, nRow);
    if (next == Wall || next == Target) return MoveOutcome::Blocked;
    if (next != Box) {
        play.col = nCol;
        play.row = nRow;
        return MoveOutcome::Step;
    }
    // The cell beyond is only looked at when a box is in the way.
    const int bCol = nCol + dx, bRow = nRow + dy;
    if (!onBoard(bCol, bRow)) return MoveOutcome::OffBoard;
    int16_t& beyond = play.board.at(bCol, bRow);
    if (beyond == Wall || beyond == Box) return MoveOutcome::Blocked;
    const bool fixes = beyond == Target;
    play.board.at(nCol, nRow) = Floor;
    beyond = fixes ? Wall : Box;
    play.col = nCol;
    play.row = nRow;
    if (!fixes) return MoveOutcome::Push;
    ++play.boxesPlaced;
    return MoveOutcome::Fix;
}

}  // namespace level
