// The game program: the whole game in a window, its data files in the
// current directory. What the text screen shows at the end goes to the
// terminal, a file the game could not read is named on stderr, and the exit
// status is the game's.

#include <cstdio>
#include <iostream>
#include <string>

#include "game/game.h"
#include "hosts/sdl/sdl_host.h"

namespace {

constexpr int kNoDisplayExitCode = 5;

}  // namespace

int main() {
    std::string error;
    std::unique_ptr<media::Host> host = media::createSdlHost(error);
    if (!host) {
        std::fprintf(stderr, "spiel: %s\n", error.c_str());
        return kNoDisplayExitCode;
    }
    game::GameEnd end = game::runGame(*host, ".");
    // The window goes before the terminal gets its lines.
    host.reset();
    if (!end.fileProblem.empty()) std::fprintf(stderr, "spiel: %s\n", end.fileProblem.c_str());
    for (const std::string& line : game::nonBlankTextLines(end.finalScreen)) std::cout << line << '\n';
    std::cout.flush();
    return end.exitCode;
}
