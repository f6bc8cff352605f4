#include "setup/screen.h"

#include <string>

namespace setup {
namespace {

// PC colour index (low three bits) to ANSI colour index: the PC counts
// blue, green, red as bits 0, 1, 2, ANSI counts red, green, blue.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// 30-37 / 90-97 for the foreground, 40-47 / 100-107 for the background:
// the bright half of the palette uses the terminal's own bright colours.
int sgrFor(int colour, int normalBase, int brightBase) {
    const int base = (colour & 8) != 0 ? brightBase : normalBase;
    return base + kAnsiOfPc[colour & 7];
}

}  // namespace

Screen::Screen(const TerminalSession& terminal) : terminal_(terminal) {}

void Screen::setColours(int foreground, int background) {
    // From a clean state: no bold or underline left over from the shell.
    out("\033[0;" + std::to_string(sgrFor(foreground, 30, 90)) + ";" + std::to_string(sgrFor(background, 40, 100)) +
        "m");
}

void Screen::clear() {
    // Terminals fill erased cells with the current background colour.
    out("\033[2J\033[H");
}

void Screen::locate(int row, int column) { out("\033[" + std::to_string(row) + ";" + std::to_string(column) + "H"); }

void Screen::endLine() { out("\r\n"); }

void Screen::print(std::string_view utf8) { out(encoder_.encode(utf8)); }

void Screen::showBreak() { TerminalSession::writeOut("^C\r\n"); }

void Screen::out(std::string_view bytes) {
    terminal_.checkBreak();
    TerminalSession::writeOut(bytes);
}

}  // namespace setup
