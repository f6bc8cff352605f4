// The game program: the whole game in a window, its data files in the
// current directory. What the text screen shows at the end goes to the
// terminal in the encoding of the locale, a file the game could not read is
// named on stderr, and the exit status is the game's; a display lost on the
// way ends it with the text the screen then shows.

#include <cstdio>
#include <iostream>
#include <string>

#ifdef QR_LEAK_CHECKED  // the sanitizer build (CMake's QR_SANITIZE)
#include <sanitizer/lsan_interface.h>
#endif

#include "apps/spiel/terminal_text.h"
#include "game/game.h"
#include "hosts/sdl/sdl_host.h"

namespace {

constexpr int kNoDisplayExitCode = hosts::kDisplayLostExitCode;

// Read once, at the start, while the program has no other thread.
const std::string& terminalCodeset() {
    static const std::string codeset = spiel::terminalCodeset();
    return codeset;
}

void printTextLines(const media::Framebuffer& screen) {
    for (const std::string& line : game::nonBlankTextLines(screen))
        std::cout << spiel::encodeForTerminal(line, terminalCodeset()) << '\n';
    std::cout.flush();
}

// The display went away under the game: its text goes to the terminal as
// at any other end.
void onDisplayLost(const media::Framebuffer* screen) {
    if (screen != nullptr) printTextLines(*screen);
}

}  // namespace

int main() {
    terminalCodeset();
    std::string error;
    std::unique_ptr<media::Host> host = hosts::createSdlHost(error, onDisplayLost);
    if (!host) {
        std::fprintf(stderr, "spiel: %s\n", error.c_str());
        return kNoDisplayExitCode;
    }
    game::GameEnd end = game::runGame(*host, ".");
#ifdef QR_LEAK_CHECKED
    // The sanitizer build checks for leaks here, once, while the drivers SDL
    // loaded are still there: closing the window unloads them, and a leak
    // of theirs found later could not be told by its library from ours.
    __lsan_do_leak_check();
#endif
    // The window goes before the terminal gets its lines.
    host.reset();
    if (!end.fileProblem.empty()) std::fprintf(stderr, "spiel: %s\n", end.fileProblem.c_str());
    printTextLines(end.finalScreen);
    return end.exitCode;
}
