// The play loop: one key per pass, moves, pushes and fixes, repainting only
// the cells that changed.

#include "game/game_state.h"

namespace game {

namespace {

// Positions are whole numbers held as reals; indexing goes through the
// 16-bit conversion so that a value could never silently truncate.
int16_t& cell(Game& g, float column, float row) {
    return g.state.board.at(media::toInteger16(column), media::toInteger16(row));
}

void draw(Game& g, const media::ImageBlock& tile, float column, float row) {
    media::putImage(g.screen, cellX(column), cellY(row), tile, media::PutAction::Copy);
}

}  // namespace

void tryMove(Game& g, int dx, int dy) {
    GameState& s = g.state;
    const Pictures& p = s.pictures;
    s.playerCol += static_cast<float>(dx);
    s.playerRow += static_cast<float>(dy);
    const float col = s.playerCol;
    const float row = s.playerRow;
    const float oldCol = col - static_cast<float>(dx);
    const float oldRow = row - static_cast<float>(dy);
    const float beyondCol = col + static_cast<float>(dx);
    const float beyondRow = row + static_cast<float>(dy);
    auto stepBack = [&] {
        s.playerCol -= static_cast<float>(dx);
        s.playerRow -= static_cast<float>(dy);
    };

    if (cell(g, col, row) == code(TileCode::Wall)) return stepBack();
    if (cell(g, col, row) == code(TileCode::Target)) return stepBack();
    if (cell(g, col, row) == code(TileCode::Box)) {
        const int16_t beyond = cell(g, beyondCol, beyondRow);
        if (beyond == code(TileCode::Wall) || beyond == code(TileCode::Box)) return stepBack();
        const bool fix = cell(g, beyondCol, beyondRow) == code(TileCode::Target);
        cell(g, col, row) = code(TileCode::Floor);
        cell(g, beyondCol, beyondRow) = fix ? code(TileCode::Wall) : code(TileCode::Box);
        if (fix) s.boxesPlaced += 1;
        draw(g, p.weser, col, row);
        draw(g, p.boden, oldCol, oldRow);
        draw(g, fix ? p.mauer : p.kiste, beyondCol, beyondRow);
        if (g.soundOn()) g.music.play(fix ? kFixSound : kPushSound);
        return;
    }
    draw(g, p.weser, col, row);
    draw(g, p.boden, oldCol, oldRow);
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
