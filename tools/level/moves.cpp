#include "tools/level/moves.h"

namespace level {

game::Step stepOf(Direction d) {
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

game::MoveOutcome playMove(Play& play, Direction d) {
    const game::Step step = stepOf(d);
    const game::MoveOutcome outcome = game::makeMove(play.board, play.player, step);
    if (outcome == game::MoveOutcome::Blocked) return outcome;
    play.player = play.player + step;
    if (outcome == game::MoveOutcome::Fix) ++play.boxesPlaced;
    return outcome;
}

}  // namespace level
