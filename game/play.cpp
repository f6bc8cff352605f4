// The play loop: one key per pass; the move rule decides what the key does,
// and only the cells it changed are repainted.

#include "game/game_state.h"
#include "game/rules.h"

namespace game {

namespace {

void draw(Game& g, const media::ImageBlock& tile, Cell at) {
    media::putImage(g.screen, cellX(static_cast<float>(at.column)), cellY(static_cast<float>(at.row)), tile,
                    media::PutAction::Copy);
}

}  // namespace

void tryMove(Game& g, int dx, int dy) {
    GameState& s = g.state;
    const Pictures& p = s.pictures;
    // Positions are whole numbers held as reals; they go through the 16-bit
    // conversion so that a value could never silently truncate.
    const Cell from{media::toInteger16(s.playerCol), media::toInteger16(s.playerRow)};
    const Step step{dx, dy};
    const MoveOutcome outcome = makeMove(s.board, from, step);
    if (outcome == MoveOutcome::Blocked) return;

    s.playerCol += static_cast<float>(dx);
    s.playerRow += static_cast<float>(dy);
    if (outcome == MoveOutcome::Fix) s.boxesPlaced += 1;
    const Cell to = from + step;
    draw(g, p.weser, to);
    draw(g, p.boden, from);
    if (outcome == MoveOutcome::Step) return;
    const bool fix = outcome == MoveOutcome::Fix;
    draw(g, fix ? p.mauer : p.kiste, to + step);
    if (g.soundOn()) g.music.play(fix ? kFixSound : kPushSound);
}

void playRound(Game& g) {
    GameState& s = g.state;
    s.keyText = g.keyboard.pollKey();
    if (s.keyText == media::keys::kLeft) tryMove(g, -1, 0);
    if (s.keyText == media::keys::kRight) tryMove(g, +1, 0);
    if (s.keyText == media::keys::kUp) tryMove(g, 0, -1);
    if (s.keyText == media::keys::kDown) tryMove(g, 0, +1);
}

Phase playRoundAndCheck(Game& g) {
    playRound(g);
    return levelEndCheck(g);
}

}  // namespace game
