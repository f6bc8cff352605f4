/*
 * Keeps a grid of cells up to date from a stream of terminal output. Each byte passes through a
 * small state machine that separates text, escape sequences and their parameters; text lands in
 * the grid through put, and completed sequences go to runCsi, which moves the cursor, erases or
 * changes colours. The cursor, the current colours and a half-read sequence or character are
 * members, so output may be fed in pieces cut at any byte.
 */
#include "tests/support/setup_screen.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace testsupport {
namespace {

// An empty part counts as 0 and an empty string gives {0}, so callers may read the first number
// without a check: ";5" gives {0, 5}.
std::vector<int> numbersOf(const std::string& params) {
    std::vector<int> numbers;
    std::stringstream in(params);
    std::string part;
    while (std::getline(in, part, ';')) numbers.push_back(part.empty() ? 0 : std::stoi(part));
    if (numbers.empty()) numbers.push_back(0);
    return numbers;
}

}  // namespace

TerminalScreen::TerminalScreen(int rows, int columns)
    : rows_(rows), columns_(columns), cells_(static_cast<size_t>(rows) * columns) {}

const ScreenCell& TerminalScreen::cell(int row, int column) const {
    if (row < 1 || row > rows_ || column < 1 || column > columns_) throw std::out_of_range("cell");
    // Rows lie one after another: with 80 columns, row 2, column 3 is index 82.
    return cells_[static_cast<size_t>(row - 1) * columns_ + static_cast<size_t>(column - 1)];
}

ScreenCell& TerminalScreen::at(int row, int column) {
    return const_cast<ScreenCell&>(static_cast<const TerminalScreen&>(*this).cell(row, column));
}

std::string TerminalScreen::rowText(int row) const {
    std::string text;
    int lastNonBlank = 0;
    for (int c = 1; c <= columns_; ++c) {
        // Only the text decides what is blank, so trailing spaces with a background colour are
        // dropped too.
        if (cell(row, c).text != " ") lastNonBlank = c;
    }
    for (int c = 1; c <= lastNonBlank; ++c) text += cell(row, c).text;
    return text;
}

void TerminalScreen::feed(std::string_view bytes) {
    for (const char b : bytes) feedByte(static_cast<unsigned char>(b));
}

void TerminalScreen::feedByte(unsigned char b) {
    switch (state_) {
        case State::Escape:
            if (b == '[') {
                state_ = State::Csi;
                sequence_.clear();
            } else {
                unknown_.push_back(std::string("\033") + static_cast<char>(b));
                state_ = State::Text;
            }
            return;
        case State::Csi:
            // Bytes from 0x40 to 0x7e end the sequence; digits, ';' and '?' lie below that range
            // and are collected as parameters.
            if (b >= 0x40 && b <= 0x7e) {
                state_ = State::Text;
                runCsi(sequence_, static_cast<char>(b));
            } else {
                sequence_ += static_cast<char>(b);
            }
            return;
        case State::Text: break;
    }
    if (utf8Left_ > 0) {
        utf8_ += static_cast<char>(b);
        if (--utf8Left_ == 0) put(utf8_);
        return;
    }
    if (b == 0x1b) {
        state_ = State::Escape;
    } else if (b == '\r') {
        column_ = 1;
        wrapPending_ = false;
    } else if (b == '\n') {
        lineFeed();
    } else if (b < 0x20 || b == 0x7f) {
        unknown_.push_back(std::string(1, static_cast<char>(b)));
    } else if (b < 0x80) {
        put(std::string(1, static_cast<char>(b)));
    } else {
        utf8_ = std::string(1, static_cast<char>(b));
        // The high bits of the first byte tell how many more follow: 0xE2 matches the 0xE0
        // pattern, so 2. The character is put only when the last one has arrived.
        utf8Left_ = (b & 0xe0) == 0xc0 ? 1 : (b & 0xf0) == 0xe0 ? 2 : (b & 0xf8) == 0xf0 ? 3 : 0;
        if (utf8Left_ == 0) put("\xef\xbf\xbd");  // not UTF-8: shown as a replacement mark
    }
}

void TerminalScreen::put(const std::string& character) {
    // Filling the last column leaves the cursor there and only notes the wrap; the next character
    // performs it. A full row followed by CR LF therefore moves down one row, not two.
    if (wrapPending_) {
        column_ = 1;
        lineFeed();
        wrapPending_ = false;
    }
    ScreenCell& c = at(row_, column_);
    c.text = character;
    c.fg = fg_;
    c.bg = bg_;
    if (column_ == columns_) {
        wrapPending_ = true;
    } else {
        ++column_;
    }
}

void TerminalScreen::lineFeed() {
    wrapPending_ = false;
    if (row_ < rows_) {
        ++row_;
        return;
    }
    // On the last row the cursor stays and the content scrolls: the top row is dropped and a blank
    // one in the current colours is added below. The column is left alone; CR resets it.
    cells_.erase(cells_.begin(), cells_.begin() + columns_);
    cells_.resize(static_cast<size_t>(rows_) * columns_, ScreenCell{" ", fg_, bg_});
}

// Erased cells take the current colours, as xterm, tmux and the Linux
// console do.
void TerminalScreen::erase(int fromRow, int fromColumn, int toRow, int toColumn) {
    for (int r = fromRow; r <= toRow; ++r) {
        // The range runs in reading order: from row 2, column 70 to row 4, column 5 it takes the
        // end of row 2, all of row 3 and the start of row 4.
        const int first = r == fromRow ? fromColumn : 1;
        const int last = r == toRow ? toColumn : columns_;
        for (int c = first; c <= last; ++c) at(r, c) = ScreenCell{" ", fg_, bg_};
    }
}

void TerminalScreen::runCsi(const std::string& params, char final) {
    // Private modes are only recorded and do not touch the grid. They leave before numbersOf,
    // which expects plain numbers between the semicolons.
    if (!params.empty() && params[0] == '?' && (final == 'h' || final == 'l')) {
        privateModes_.push_back(params + final);
        return;
    }
    const auto n = numbersOf(params);
    auto clampRow = [&](int r) { return std::clamp(r, 1, rows_); };
    auto clampColumn = [&](int c) { return std::clamp(c, 1, columns_); };
    wrapPending_ = false;
    switch (final) {
        case 'H':
        case 'f':
            // A missing or zero position means 1, and positions outside the grid are clamped: on
            // 25 rows, "99;0" goes to row 25, column 1.
            row_ = clampRow(n[0] == 0 ? 1 : n[0]);
            column_ = clampColumn(n.size() > 1 && n[1] != 0 ? n[1] : 1);
            return;
        case 'J':
            if (n[0] == 2) return erase(1, 1, rows_, columns_);
            if (n[0] == 0) return erase(row_, column_, rows_, columns_);
            if (n[0] == 1) return erase(1, 1, row_, column_);
            break;
        case 'K':
            if (n[0] == 0) return erase(row_, column_, row_, columns_);
            if (n[0] == 1) return erase(row_, 1, row_, column_);
            if (n[0] == 2) return erase(row_, 1, row_, columns_);
            break;
        case 'm': return setAttributes(params);
        default: break;
    }
    // Reached by a final byte without a case and by an erase mode other than 0, 1 or 2.
    unknown_.push_back("\033[" + params + final);
}

void TerminalScreen::setAttributes(const std::string& params) {
    // Parameters apply in order: "0;94;47" resets both colours, then sets foreground 12 and
    // background 7. An empty list arrives as a single 0 and so resets.
    for (const int p : numbersOf(params)) {
        if (p == 0) {
            fg_ = bg_ = kAnsiDefault;
        } else if (p >= 30 && p <= 37) {
            fg_ = p - 30;
        } else if (p >= 90 && p <= 97) {
            fg_ = p - 90 + 8;
        } else if (p == 39) {
            fg_ = kAnsiDefault;
        } else if (p >= 40 && p <= 47) {
            bg_ = p - 40;
        } else if (p >= 100 && p <= 107) {
            bg_ = p - 100 + 8;
        } else if (p == 49) {
            bg_ = kAnsiDefault;
        } else {
            unknown_.push_back("\033[" + std::to_string(p) + "m");
        }
    }
}

}  // namespace testsupport
