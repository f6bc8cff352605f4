/*
 * Applies one move through the game's rule; the player's cell and the placed count change only
 * after makeMove returns unblocked.
 */
#include "tools/level/moves.h"

namespace level {

game::MoveOutcome playMove(Play& play, Direction d) {
    const game::Step step = stepOf(d);
    const game::MoveOutcome outcome = game::makeMove(play.board, play.player, step);
    if (outcome == game::MoveOutcome::Blocked) return outcome;
    play.player = play.player + step;
    if (outcome == game::MoveOutcome::Fix) ++play.boxesPlaced;
    return outcome;
}

}  // namespace level
