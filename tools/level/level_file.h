#pragma once
// Level files for the tools: read from a directory the way the game reads
// them, written back as numeric text, and drawn as text a person edits.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "game/board.h"

namespace level {

// How many of the cells a level file fills hold `tile`.
int countOnLevel(const game::Board& board, game::TileCode tile);

// The board the game would play for the level file `name` in `dir`. A file
// that cannot be read throws media::ServiceError with the game's number.
game::Board readLevelFile(const std::filesystem::path& dir, std::string_view name);

// The same 112 codes as numeric text: one board row a line, codes separated by
// one blank, every line ended by CR LF.
std::string levelFileText(const game::Board& board);

// A drawn level: 8 lines of 14 characters (shorter lines are padded with
// Blank), '#' Wall, ' ' Floor, '$' Box, '.' Target, '_' Blank, '@' the
// player's start (Floor; optional, but only at column 2, row 2). Returns
// nothing and sets `error` for any other character or shape.
std::optional<game::Board> parseLevelDrawing(std::string_view text, std::string& error);
std::string levelDrawing(const game::Board& board);

}  // namespace level
