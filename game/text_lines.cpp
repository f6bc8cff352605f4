// Text screens as UTF-8 lines, for terminals and text files.

#include <cstdint>

#include "game/game.h"
#include "media/display/cp437.h"

namespace game {

namespace {

bool blank(uint8_t byte) { return byte == ' ' || byte == 0; }

}  // namespace

std::vector<std::string> textScreenLines(const media::Framebuffer& fb) {
    std::vector<std::string> lines;
    if (fb.graphics) return lines;
    for (int row = 0; row < fb.rows; ++row) {
        std::string bytes;
        for (int column = 0; column < fb.columns; ++column) {
            // Cells lie row by row: with 80 columns, row 2, column 5 is at 2 * 80 + 5 = 165.
            const size_t at = static_cast<size_t>(row) * static_cast<size_t>(fb.columns) + static_cast<size_t>(column);
            // Only the cell's low byte is the character. A position past the end of the cells
            // reads as a space, so it is trimmed at the end of a row.
            bytes += static_cast<char>(at < fb.cells.size() ? fb.cells[at] & 0xFF : ' ');
        }
        while (!bytes.empty() && blank(static_cast<uint8_t>(bytes.back()))) bytes.pop_back();
        // A blank row still adds an empty line, which keeps line numbers equal to screen rows.
        lines.push_back(media::cp437::toUtf8(bytes));
    }
    return lines;
}

std::vector<std::string> nonBlankTextLines(const media::Framebuffer& fb) {
    std::vector<std::string> lines;
    for (std::string& line : textScreenLines(fb)) {
        if (!line.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace game
