#pragma once
// A level as the game holds it: the board of tile codes, columns 0..14 and
// rows 0..8, of which a level file fills columns 1..14 and rows 1..8. The
// cells of column 0 and row 0 hold Floor, as they do when the game starts.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace level {

enum TileCode : int16_t { Floor = 0, Blank = 1, Wall = 2, Box = 3, Target = 4 };

inline constexpr int kColumns = 15;  // 0..14
inline constexpr int kRows = 9;      // 0..8
inline constexpr int kCells = kColumns * kRows;
inline constexpr int kLevelCells = 112;  // columns 1..14 by rows 1..8
inline constexpr int kStartCol = 2;
inline constexpr int kStartRow = 2;

inline constexpr int cellIndex(int col, int row) { return row * kColumns + col; }
inline constexpr bool onBoard(int col, int row) { return col >= 0 && col < kColumns && row >= 0 && row < kRows; }

struct Board {
    std::array<int16_t, kCells> cells{};  // all Floor

    int16_t at(int col, int row) const { return cells[cellIndex(col, row)]; }
    int16_t& at(int col, int row) { return cells[cellIndex(col, row)]; }
    int count(int16_t code) const;
};

// Reads the first 112 numbers of the numeric text file `name` in `dir` the way
// the game reads a level (each stored as a 16-bit integer, in reading order
// row by row). A file that cannot be read throws media::ServiceError.
Board readLevelFile(const std::filesystem::path& dir, std::string_view name);

// The same 112 codes as numeric text: one board row a line, codes separated by
// one blank, every line ended by CR LF.
std::string levelFileText(const Board& board);

// A drawn level: 8 lines of 14 characters (shorter lines are padded with
// Blank), '#' Wall, ' ' Floor, '$' Box, '.' Target, '_' Blank, '@' the
// player's start (Floor; optional, but only at column 2, row 2). Returns
// nothing and sets `error` for any other character or shape.
std::optional<Board> parseLevelDrawing(std::string_view text, std::string& error);
std::string levelDrawing(const Board& board);

}  // namespace level
