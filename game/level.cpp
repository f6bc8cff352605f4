// Level files, the board and the status bar: the start of every level.

#include <algorithm>
#include <string>

#include "game/game_state.h"

namespace game {

namespace {

void readLevelFile(Game& g) {
    const LevelCodes codes = readLevelCodes(g.files, levelFileName(static_cast<long long>(g.state.level)));
    std::copy(codes.begin(), codes.end(), g.state.levelValues.begin() + 1);
}

// The tile drawn for a code at level start; codes without a tile are stored
// but leave the blank screen showing.
const media::ImageBlock* tileFor(const Pictures& p, int16_t v) {
    switch (v) {
        case code(TileCode::Floor): return &p.boden;
        case code(TileCode::Wall): return &p.mauer;
        case code(TileCode::Box): return &p.kiste;
        case code(TileCode::Target): return &p.abstp;
        default: return nullptr;
    }
}

void drawBoard(Game& g) {
    GameState& s = g.state;
    for (int k = 0; k < kLevelCells; ++k) {
        const Cell cell = levelCell(k);
        const int16_t v = s.levelValues[static_cast<size_t>(k) + 1];
        if (const media::ImageBlock* tile = tileFor(s.pictures, v)) {
            media::putImage(g.screen, cellX(static_cast<float>(cell.column)), cellY(static_cast<float>(cell.row)),
                            *tile, media::PutAction::Copy);
        }
        if (v == code(TileCode::Box)) s.boxTotal += 1;
        s.board.at(cell) = v;
    }
}

void drawStatusBar(Game& g) {
    media::putImage(g.screen, 45, 389, g.state.pictures.bar, media::PutAction::Copy);
    g.screen.locate(26, 18);
    g.screen.printNumber(g.state.level);
    g.screen.locate(26, 41);
    g.screen.printNumber(2 - g.state.continuesUsed);
}

}  // namespace

Phase nextLevel(Game& g) {
    g.state.level += 1;
    return Phase::OpenLevel;
}

namespace {

// The level start proper; `fill` puts the level's 112 codes into
// levelValues, after the tune has started and before anything is drawn.
template <typename Fill>
Phase startLevel(Game& g, Fill fill) {
    GameState& s = g.state;
    s.boxTotal = 0;
    s.boxesPlaced = 0;
    if (g.soundOn()) g.music.play(kLevelTune);
    fill();
    drawBoard(g);
    drawStatusBar(g);
    const auto startCol = static_cast<float>(kStart.column);
    const auto startRow = static_cast<float>(kStart.row);
    media::putImage(g.screen, cellX(startCol), cellY(startRow), s.pictures.weser, media::PutAction::Copy);
    s.playerCol = startCol;
    s.playerRow = startRow;
    return Phase::Play;
}

}  // namespace

Phase openLevel(Game& g) {
    return startLevel(g, [&g] { readLevelFile(g); });
}

Phase openLevelFrom(Game& g, const LevelCodes& codes) {
    return startLevel(g, [&g, &codes] { std::copy(codes.begin(), codes.end(), g.state.levelValues.begin() + 1); });
}

}  // namespace game
