#include "tools/level/board.h"

#include <algorithm>

#include "media/files/numeric_file.h"

namespace level {

int Board::count(int16_t code) const {
    int n = 0;
    for (int row = 1; row < kRows; ++row)
        for (int col = 1; col < kColumns; ++col) n += at(col, row) == code;
    return n;
}

Board readLevelFile(const std::filesystem::path& dir, std::string_view name) {
    media::NumericFiles files(dir);
    constexpr media::FileNumber kFile = 1;
    files.openInput(name, kFile);
    Board board;
    for (int k = 0; k < kLevelCells; ++k)
        board.at(k % 14 + 1, k / 14 + 1) = media::toInteger16(files.inputNumber(kFile));
    files.closeFile(kFile);
    return board;
}

std::string levelFileText(const Board& board) {
    std::string text;
    for (int row = 1; row < kRows; ++row) {
        for (int col = 1; col < kColumns; ++col) {
            if (col > 1) text += ' ';
            text += std::to_string(board.at(col, row));
        }
        text += "\r\n";
    }
    return text;
}

namespace {
constexpr std::string_view kDrawingCodes = " _#$.";  // index = tile code

bool drawingCode(char c, int16_t& code) {
    if (c == '@') {
        code = Floor;
        return true;
    }
    const auto at = kDrawingCodes.find(c);
    if (at == std::string_view::npos) return false;
    code = static_cast<int16_t>(at);
    return true;
}
}  // namespace

std::optional<Board> parseLevelDrawing(std::string_view text, std::string& error) {
    Board board;
    for (int row = 1; row < kRows; ++row)
        for (int col = 1; col < kColumns; ++col) board.at(col, row) = Blank;
    int row = 1;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (row >= kRows) {
            if (line.find_first_not_of(' ') == std::string_view::npos) continue;
            error = "more than 8 rows";
            return std::nullopt;
        }
        if (line.size() > 14) {
            error = "row " + std::to_string(row) + " is longer than 14 cells";
            return std::nullopt;
        }
        for (size_t i = 0; i < line.size(); ++i) {
            const int col = static_cast<int>(i) + 1;
            int16_t code;
            if (!drawingCode(line[i], code)) {
                error = "unknown cell '" + std::string(1, line[i]) + "' at column " + std::to_string(col) + ", row " +
                        std::to_string(row);
                return std::nullopt;
            }
            if (line[i] == '@' && (col != kStartCol || row != kStartRow)) {
                error = "the start '@' must be at column 2, row 2";
                return std::nullopt;
            }
            board.at(col, row) = code;
        }
        ++row;
    }
    return board;
}

std::string levelDrawing(const Board& board) {
    std::string text;
    for (int row = 1; row < kRows; ++row) {
        std::string line;
        for (int col = 1; col < kColumns; ++col) {
            const int16_t code = board.at(col, row);
            char c = code >= 0 && code < static_cast<int>(kDrawingCodes.size()) ? kDrawingCodes[code] : '?';
            if (col == kStartCol && row == kStartRow && code == Floor) c = '@';
            line += c;
        }
        line.erase(line.find_last_not_of('_') + 1);
        text += line + "\n";
    }
    return text;
}

}  // namespace level
