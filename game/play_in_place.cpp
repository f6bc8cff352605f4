// A level played for a caller other than the menu: the same level start,
// play loop and level end as in the game, with the way out handed back.

#include "game/game_state.h"

namespace game {

LevelExit playLevelInPlace(Game& g, const LevelCodes& codes) {
    g.state.keyText.clear();
    Phase phase = openLevelFrom(g, codes);
    while (phase == Phase::Play) phase = playRoundAndCheck(g);
    // The level end names where the game would go next: the menu after
    // Escape, the next level or the victory once the level is complete.
    return phase == Phase::Menu ? LevelExit::Escaped : LevelExit::Completed;
}

}  // namespace game
