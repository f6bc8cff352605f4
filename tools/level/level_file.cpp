/*
 * Converts boards to numeric text and to a character drawing and reads both forms back, the
 * numeric one through the game's own file reader. In both drawing directions a tile code is its
 * character's index in kDrawingCodes. The start mark is handled apart, because it stands for Floor
 * at one fixed cell.
 */
#include "tools/level/level_file.h"

#include "media/files/numeric_file.h"

namespace level {

using game::Board;
using game::Cell;
using game::code;
using game::TileCode;

int countOnLevel(const Board& board, TileCode tile) {
    int n = 0;
    for (int k = 0; k < game::kLevelCells; ++k) n += board.at(game::levelCell(k)) == code(tile);
    return n;
}

Board readLevelFile(const std::filesystem::path& dir, std::string_view name) {
    media::NumericFiles files(dir);
    return game::boardOf(game::readLevelCodes(files, name));
}

std::string levelFileText(const Board& board) {
    std::string text;
    for (int k = 0; k < game::kLevelCells; ++k) {
        const Cell cell = game::levelCell(k);
        if (cell.column > 1) text += ' ';
        text += std::to_string(board.at(cell));
        if (cell.column == game::kLevelColumns) text += "\r\n";
    }
    return text;
}

namespace {
// The order is the encoding: '$' at index 3 is read as code 3, and code 3 is drawn as '$'.
constexpr std::string_view kDrawingCodes = " _#$.";  // index = tile code
constexpr char kStartMark = '@';

bool drawingCode(char c, int16_t& tile) {
    if (c == kStartMark) {
        tile = code(TileCode::Floor);
        return true;
    }
    const auto at = kDrawingCodes.find(c);
    if (at == std::string_view::npos) return false;
    tile = static_cast<int16_t>(at);
    return true;
}
}  // namespace

std::optional<Board> parseLevelDrawing(std::string_view text, std::string& error) {
    Board board;
    // Cells that no line covers stay Blank, so a drawing of just "###" gives three walls and 109
    // Blank cells.
    for (int k = 0; k < game::kLevelCells; ++k) board.at(game::levelCell(k)) = code(TileCode::Blank);
    int row = 1;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (row > game::kLevelRows) {
            // Lines past the last row may be empty or hold spaces, so extra newlines at the end
            // are accepted; any other character there, even '_', is an error.
            if (line.find_first_not_of(' ') == std::string_view::npos) continue;
            error = "more than 8 rows";
            return std::nullopt;
        }
        if (line.size() > static_cast<size_t>(game::kLevelColumns)) {
            error = "row " + std::to_string(row) + " is longer than 14 cells";
            return std::nullopt;
        }
        for (size_t i = 0; i < line.size(); ++i) {
            const Cell cell{static_cast<int>(i) + 1, row};
            int16_t tile;
            if (!drawingCode(line[i], tile)) {
                error = "unknown cell '" + std::string(1, line[i]) + "' at column " + std::to_string(cell.column) +
                        ", row " + std::to_string(row);
                return std::nullopt;
            }
            if (line[i] == kStartMark && cell != game::kStart) {
                error = "the start '@' must be at column 2, row 2";
                return std::nullopt;
            }
            board.at(cell) = tile;
        }
        ++row;
    }
    return board;
}

std::string levelDrawing(const Board& board) {
    std::string text;
    for (int row = 1; row <= game::kLevelRows; ++row) {
        std::string line;
        for (int column = 1; column <= game::kLevelColumns; ++column) {
            const Cell cell{column, row};
            const int16_t tile = board.at(cell);
            // A code with no character becomes '?', which parseLevelDrawing refuses, so such a
            // drawing cannot be read back.
            char c = tile >= 0 && tile < static_cast<int>(kDrawingCodes.size()) ? kDrawingCodes[tile] : '?';
            // The mark replaces only Floor; a start cell holding another code keeps that code's
            // character, so the code is not lost.
            if (cell == game::kStart && tile == code(TileCode::Floor)) c = kStartMark;
            line += c;
        }
        // The parser pads short rows with Blank, so trailing '_' can go. For a row of only '_' the
        // search gives npos, npos + 1 wraps to 0, and the whole line is erased.
        line.erase(line.find_last_not_of('_') + 1);
        text += line + "\n";
    }
    return text;
}

}  // namespace level
