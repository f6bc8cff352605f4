// setup: asks whether the game makes sound and writes the settings file.

#include <clocale>

#include "setup/screen.h"
#include "setup/sound_setup.h"
#include "setup/terminal.h"

namespace {
constexpr int kBreakExit = 255;
}

int main() {
    // Before anything opens a descriptor: the break pipe must not become
    // standard input or output.
    setup::openClosedStandardDescriptors();
    std::setlocale(LC_CTYPE, "");
    setup::TerminalSession terminal;
    setup::Screen screen(terminal);
    try {
        return setup::runSoundSetup(screen, terminal);
    } catch (const setup::BreakRequest&) {
        terminal.dropWaitingKeys();
        screen.showBreak();
        return kBreakExit;
    }
}
