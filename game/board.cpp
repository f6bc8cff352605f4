/*
 * Checks a cell's bounds before it becomes an array index, and turns a level file's numbers into
 * codes that boardOf lays out through that same check.
 */
#include "game/board.h"

#include "media/service_error.h"

namespace game {

namespace {

void checkBounds(Cell c) {
    // Unchecked, column 15 of row 0 would give index 15, which is cell (0, 1).
    if (!Board::contains(c)) throw media::ServiceError(media::kSubscriptOutOfRange);
}

}  // namespace

int16_t& Board::at(Cell c) {
    checkBounds(c);
    return cells_[static_cast<size_t>(indexOf(c))];
}

int16_t Board::at(Cell c) const {
    checkBounds(c);
    return cells_[static_cast<size_t>(indexOf(c))];
}

Board boardOf(const LevelCodes& codes) {
    Board board;
    // k = 13 lands on (14, 1), k = 14 on (1, 2).
    for (int k = 0; k < kLevelCells; ++k) board.at(levelCell(k)) = codes[static_cast<size_t>(k)];
    return board;
}

std::string levelFileName(long long level) { return "l" + std::to_string(level); }

LevelCodes readLevelCodes(media::NumericFiles& files, std::string_view name) {
    constexpr media::FileNumber kFile = 1;
    files.openInput(name, kFile);
    LevelCodes codes{};
    for (int16_t& c : codes) c = files.inputInteger16(kFile);
    files.closeFile(kFile);
    return codes;
}

}  // namespace game
