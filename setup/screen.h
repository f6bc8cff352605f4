#pragma once
// The text screen, drawn with ANSI sequences at the cursor on the terminal's
// normal screen (not the alternate one), so the last screen drawn stays
// after the tool ends.

#include <string_view>

#include "setup/terminal.h"
#include "setup/text_encoding.h"

namespace setup {

// The 16 colours of the PC text palette.
enum TextColour {
    kBlack = 0,
    kBlue = 1,
    kLightGrey = 7,
    kLightBlue = 9,
};

class Screen {
public:
    explicit Screen(const TerminalSession& terminal);

    // Every output first acts on a pending break request (BreakRequest).
    void setColours(int foreground, int background);
    // Fills the whole terminal with blanks in the current colours; the
    // cursor goes to row 1, column 1.
    void clear();
    void locate(int row, int column);
    void endLine();
    void print(std::string_view utf8);

    // The answer to a break: "^C" and a line end at the cursor, in the
    // current colours.
    void showBreak();

private:
    void out(std::string_view bytes);

    const TerminalSession& terminal_;
    TextEncoder encoder_;
};

}  // namespace setup
