/*
 * Decides a move from at most two reads and writes only after both, so a blocked or throwing move
 * leaves the board as it was.
 */
#include "game/rules.h"

namespace game {

MoveOutcome makeMove(Board& board, Cell from, Step step) {
    const Cell ahead = from + step;
    const MoveOutcome first = aheadOutcome(board.at(ahead));
    if (first != MoveOutcome::Push) return first;
    const Cell beyond = ahead + step;
    const MoveOutcome outcome = boxOutcome(board.at(beyond));
    if (outcome == MoveOutcome::Blocked) return outcome;
    board.at(ahead) = kBoxLeavesBehind;
    board.at(beyond) = boxLandsAs(outcome);
    return outcome;
}

}  // namespace game
