#pragma once
// A small terminal screen for tests: interprets the bytes a text program
// writes (printable UTF-8, CR, LF, and the ANSI sequences for cursor
// position, erase and colours) into a grid of cells, the way an xterm-like
// terminal shows them. Sequences it does not know are recorded, not guessed.

#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// ANSI colour indices (0-7 normal, 8-15 bright); -1 is the terminal's default.
inline constexpr int kAnsiDefault = -1;
inline constexpr int kAnsiBlack = 0;
inline constexpr int kAnsiBlue = 4;
inline constexpr int kAnsiLightGrey = 7;
inline constexpr int kAnsiLightBlue = 12;

struct ScreenCell {
    std::string text = " ";  // one character, UTF-8
    int fg = kAnsiDefault;
    int bg = kAnsiDefault;
    bool operator==(const ScreenCell&) const = default;
};

class TerminalScreen {
public:
    TerminalScreen(int rows = 25, int columns = 80);

    void feed(std::string_view bytes);

    // Rows and columns count from 1.
    const ScreenCell& cell(int row, int column) const;
    // The characters of a row, trailing blanks removed.
    std::string rowText(int row) const;
    int cursorRow() const { return row_; }
    int cursorColumn() const { return column_; }
    int rows() const { return rows_; }
    int columns() const { return columns_; }
    int fg() const { return fg_; }
    int bg() const { return bg_; }

    // Sequences outside what this screen knows, as received.
    const std::vector<std::string>& unknownSequences() const { return unknown_; }
    // Private modes set or reset (ESC [ ? n h / l), e.g. "?1049h".
    const std::vector<std::string>& privateModes() const { return privateModes_; }

    bool operator==(const TerminalScreen& other) const { return cells_ == other.cells_; }

private:
    ScreenCell& at(int row, int column);
    void put(const std::string& character);
    void lineFeed();
    void erase(int fromRow, int fromColumn, int toRow, int toColumn);
    void runCsi(const std::string& params, char final);
    void setAttributes(const std::string& params);
    void feedByte(unsigned char b);

    int rows_;
    int columns_;
    std::vector<ScreenCell> cells_;
    int row_ = 1;
    int column_ = 1;
    bool wrapPending_ = false;
    int fg_ = kAnsiDefault;
    int bg_ = kAnsiDefault;

    enum class State { Text, Escape, Csi };
    State state_ = State::Text;
    std::string sequence_;
    std::string utf8_;
    int utf8Left_ = 0;
    std::vector<std::string> unknown_;
    std::vector<std::string> privateModes_;
};

}  // namespace testsupport
