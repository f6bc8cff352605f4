// What follows each pass of the play loop, the victory picture, and the two
// ways the program ends: the exit sequence and the fatal-error message.

#include <string>

#include "game/game_state.h"

namespace game {

namespace {

// The title line every normal end leaves on the text screen, with a note on
// who made this version. Code page 437: 0x81 is u with diaeresis.
constexpr const char* kTitleLine = "Brinkels QUADERROLLEN - Neufassung f\x81r heutige PCs";

void toTextScreen(Game& g) {
    g.screen.setScreen(0);
    g.screen.setWidth(80);
}

}  // namespace

Phase levelEndCheck(Game& g) {
    GameState& s = g.state;
    if (s.keyText == media::keys::kEscape) return Phase::Menu;
    if (s.boxTotal == s.boxesPlaced) {
        g.keyboard.pauseSeconds(1);
        g.screen.clearScreen();
        return s.levelCount == s.level ? Phase::Victory : Phase::NextLevel;
    }
    return Phase::Play;
}

Phase showVictory(Game& g) {
    g.screen.setScreen(7);
    if (g.soundOn()) g.music.play(kJingle);
    media::putImage(g.screen, 0, 0, g.state.pictures.winner, media::PutAction::Copy);
    g.keyboard.pauseSeconds(3);
    g.keyboard.waitAnyKey();
    return Phase::Exit;
}

Phase exitGame(Game& g) {
    toTextScreen(g);
    g.screen.printText(kTitleLine);
    g.screen.endLine();
    g.keyboard.pauseSeconds(1);
    g.music.waitUntilSilent();
    return Phase::Done;
}

Phase fatalError(Game& g) {
    const int n = g.state.errorNumber;
    if (g.host.tracing()) g.host.trace("fatal " + std::to_string(n));
    toTextScreen(g);
    g.screen.printText("Fataler Fehler ( 89 67 ");
    g.screen.printNumber(static_cast<float>(n));
    g.screen.printText(" 06) !!!");
    g.screen.endLine();
    g.keyboard.pauseSeconds(4);
    g.state.exitCode = n;
    return Phase::Exit;
}

}  // namespace game
