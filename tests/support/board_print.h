#pragma once
// Boards in test messages as rows of codes, not as raw bytes.

#include <ostream>

#include "game/board.h"

namespace game {

inline void PrintTo(const Board& board, std::ostream* os) {
    for (int row = 0; row < Board::kRows; ++row) {
        *os << "\n ";
        for (int column = 0; column < Board::kColumns; ++column) *os << ' ' << board.at(column, row);
    }
}

inline void PrintTo(Cell cell, std::ostream* os) { *os << '(' << cell.column << ", " << cell.row << ')'; }

}  // namespace game
