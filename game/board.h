#pragma once
// The board a level is played on: its tile codes, the grid that holds them
// with its bounds, and the 112 numbers of a level file that fill it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "media/files/numeric_file.h"

namespace game {

// The codes a level file holds, one a cell. Codes not listed here are kept
// as they are, drawn as nothing and walked over like Floor.
enum class TileCode : int16_t {
    Floor = 0,   // drawn with boden; also what a pushed box leaves behind
    Blank = 1,   // drawn as nothing: the space around a room
    Wall = 2,    // drawn with mauer; also what a box fixed on a target becomes
    Box = 3,     // drawn with kiste; counted into the level's box total
    Target = 4,  // drawn with abstp; the player never enters one
};

inline constexpr int16_t code(TileCode t) { return static_cast<int16_t>(t); }

// One board cell, addressed (column, row).
struct Cell {
    int column = 0;
    int row = 0;
    bool operator==(const Cell&) const = default;
};

// One arrow key's step.
struct Step {
    int dx = 0;
    int dy = 0;
};

inline constexpr Cell operator+(Cell c, Step s) { return {c.column + s.dx, c.row + s.dy}; }

// Tile codes addressed (column, row), columns 0..14 and rows 0..8; an index
// past an edge raises error 9 like any other out-of-range subscript. A level
// fills columns 1..14 and rows 1..8; column 0 and row 0 start as Floor and
// keep whatever play leaves in them.
class Board {
public:
    static constexpr int kColumns = 15;
    static constexpr int kRows = 9;
    static constexpr int kCells = kColumns * kRows;

    static constexpr bool contains(Cell c) {
        return c.column >= 0 && c.column < kColumns && c.row >= 0 && c.row < kRows;
    }
    // The position of a cell in cells(): row by row.
    static constexpr int indexOf(Cell c) { return c.row * kColumns + c.column; }

    int16_t& at(Cell c);
    int16_t at(Cell c) const;
    int16_t& at(int column, int row) { return at(Cell{column, row}); }
    int16_t at(int column, int row) const { return at(Cell{column, row}); }

    const std::array<int16_t, kCells>& cells() const { return cells_; }
    bool operator==(const Board&) const = default;

private:
    std::array<int16_t, kCells> cells_{};
};

// A level file: its first 112 numbers, row by row from cell (1, 1) to (14, 8).
inline constexpr int kLevelColumns = 14;
inline constexpr int kLevelRows = 8;
inline constexpr int kLevelCells = kLevelColumns * kLevelRows;
using LevelCodes = std::array<int16_t, kLevelCells>;

// The cell the level file's number k (counted from 0) is for.
inline constexpr Cell levelCell(int k) { return {k % kLevelColumns + 1, k / kLevelColumns + 1}; }

// A board holding `codes` where a level puts them, every other cell Floor.
Board boardOf(const LevelCodes& codes);

// Where every level starts the player.
inline constexpr Cell kStart{2, 2};

// "l" and the level number's digits.
std::string levelFileName(long long level);

// Reads the first 112 numbers of `name` through file number 1, each stored
// as a 16-bit integer as soon as it is read, so that a number out of range
// fails (error 6) before a file too short for the rest (error 62).
LevelCodes readLevelCodes(media::NumericFiles& files, std::string_view name);

}  // namespace game
