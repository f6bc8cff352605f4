// Level files, the board and the status bar: the start of every level.

#include <string>

#include "game/game_state.h"
#include "media/service_error.h"

namespace game {

int16_t& Board::at(int column, int row) {
    if (column < 0 || column >= kColumns || row < 0 || row >= kRows) {
        throw media::ServiceError(media::kSubscriptOutOfRange);
    }
    return cells_[static_cast<size_t>(row) * kColumns + static_cast<size_t>(column)];
}

namespace {

constexpr int kLevelColumns = 14;
constexpr int kLevelRows = 8;
constexpr int kLevelCells = kLevelColumns * kLevelRows;

std::string levelFileName(float level) {
    std::string name = "l";
    name += std::to_string(static_cast<long long>(level));
    return name;
}

void readLevelFile(Game& g) {
    g.files.openInput(levelFileName(g.state.level), 1);
    for (int k = 1; k <= kLevelCells; ++k) {
        g.state.levelValues[static_cast<size_t>(k)] = media::toInteger16(g.files.inputNumber(1));
    }
    g.files.closeFile(1);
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
    int k = 0;
    for (int row = 1; row <= kLevelRows; ++row) {
        for (int column = 1; column <= kLevelColumns; ++column) {
            const int16_t v = s.levelValues[static_cast<size_t>(++k)];
            if (const media::ImageBlock* tile = tileFor(s.pictures, v)) {
                media::putImage(g.screen, cellX(static_cast<float>(column)), cellY(static_cast<float>(row)), *tile,
                                media::PutAction::Copy);
            }
            if (v == code(TileCode::Box)) s.boxTotal += 1;
            s.board.at(column, row) = v;
        }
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

Phase openLevel(Game& g) {
    GameState& s = g.state;
    s.boxTotal = 0;
    s.boxesPlaced = 0;
    if (g.soundOn()) g.music.play(kLevelTune);
    readLevelFile(g);
    drawBoard(g);
    drawStatusBar(g);
    media::putImage(g.screen, cellX(2), cellY(2), s.pictures.weser, media::PutAction::Copy);
    s.playerCol = 2;
    s.playerRow = 2;
    return Phase::Play;
}

}  // namespace game
