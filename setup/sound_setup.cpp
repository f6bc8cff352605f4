/*
 * Takes the user from the question to an exit code: draw the choice, wait for a digit, store it,
 * then confirm or report an error. Output and key reads throw when a break is pending, and nothing
 * here catches that, so the caller must. Both failure paths return without clearing, so their
 * message stays on screen.
 */
#include "setup/sound_setup.h"

#include <chrono>
#include <string>

#include "setup/key_reader.h"
#include "setup/settings_file.h"

namespace setup {
namespace {

using std::chrono::milliseconds;

void showChoice(Screen& screen) {
    screen.setColours(kLightGrey, kBlue);
    screen.clear();
    screen.endLine();
    screen.print("Brinkels Quaderrollen  -  SETUP");
    screen.endLine();
    screen.locate(10, 1);
    screen.print("Sound-Setup (bitte auswählen):");
    screen.endLine();
    screen.endLine();
    screen.print("PC-Speaker-Sound [1]");
    screen.endLine();
    screen.print("Kein Sound       [0]");
    screen.endLine();
}

void showSavedAndNotice(Screen& screen, TerminalSession& terminal) {
    screen.print("Die Einstellungen wurden gespeichert.");
    screen.endLine();
    // Ctrl+C during this pause surfaces at the next endLine(), when the file is already written.
    terminal.pause(milliseconds(300));
    screen.endLine();
    screen.endLine();
    screen.endLine();
    screen.setColours(kLightBlue, kBlue);
    screen.print("Linux-Ausgabe  -  viel Spaß beim Quaderrollen!");
    screen.endLine();
    terminal.pause(milliseconds(1000));
}

}  // namespace

int runSoundSetup(Screen& screen, TerminalSession& terminal) {
    showChoice(screen);

    const auto choice = readChoice(terminal);
    if (!choice) {
        screen.print("Eingabe zu Ende, bevor 1 oder 0 gewählt wurde; \"levnum\" bleibt unverändert.");
        screen.endLine();
        return kNoChoice;
    }
    // Zero means written; a read-only file gives 5, both in the message and as the exit code.
    if (const int error = writeSettings(*choice)) {
        screen.print("Fehler " + std::to_string(error) + ": \"levnum\" konnte nicht geschrieben werden.");
        screen.endLine();
        return error;
    }

    showSavedAndNotice(screen, terminal);
    screen.setColours(kLightGrey, kBlack);
    screen.clear();
    return 0;
}

}  // namespace setup
