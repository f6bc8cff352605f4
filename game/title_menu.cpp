// The title picture and the main menu.

#include "game/game_state.h"

namespace game {

namespace {

constexpr float kCursorX = 150;

float cursorY(MenuItem item) {
    switch (item) {
        case MenuItem::NewGame: return 60;
        case MenuItem::Continue: return 90;
        case MenuItem::Quit: return 125;
    }
    return 60;
}

// Moving up from the first item wraps round to the last; below() wraps the other way.
MenuItem above(MenuItem item) {
    switch (item) {
        case MenuItem::NewGame: return MenuItem::Quit;
        case MenuItem::Continue: return MenuItem::NewGame;
        case MenuItem::Quit: return MenuItem::Continue;
    }
    return item;
}

MenuItem below(MenuItem item) {
    switch (item) {
        case MenuItem::NewGame: return MenuItem::Continue;
        case MenuItem::Continue: return MenuItem::Quit;
        case MenuItem::Quit: return MenuItem::NewGame;
    }
    return item;
}

void putCursor(Game& g, MenuItem item) {
    media::putImage(g.screen, kCursorX, cursorY(item), g.state.pictures.item, media::PutAction::Xor);
}

// The cursor is drawn with Xor: putting it again at the old place restores
// the menu picture there.
void moveCursor(Game& g, MenuItem& item, MenuItem to) {
    // The first put must still see the old item, since it erases the cursor drawn there. Assigning
    // `to` earlier would put the cursor twice at the new place, leaving it invisible there and the
    // old one standing.
    putCursor(g, item);
    item = to;
    putCursor(g, item);
}

Phase startNewGame(Game& g) {
    GameState& s = g.state;
    s.boxTotal = 0;
    s.boxesPlaced = 0;
    // nextLevel adds 1 before the level is opened, so play begins at level 1.
    s.level = 0;
    s.continuesUsed = 0;
    g.screen.setScreen(12);
    return Phase::NextLevel;
}

// Goes to OpenLevel rather than NextLevel, so the level number stays and the same level starts
// afresh. The first continue after a new game raises continuesUsed from 0 to 1, and the status bar
// then shows 2 - 1 = 1.
Phase continueLevel(Game& g) {
    g.state.continuesUsed += 1;
    g.screen.setScreen(12);
    return Phase::OpenLevel;
}

}  // namespace

Phase showTitle(Game& g) {
    if (g.soundOn()) g.music.play(kJingle);
    g.screen.setScreen(7);
    g.screen.clearScreen();
    // Continue stays inert until the first new game of the run.
    g.state.continuesUsed = 2;
    media::putImage(g.screen, 0, 0, g.state.pictures.logx, media::PutAction::Copy);
    g.keyboard.pauseSeconds(2);
    g.keyboard.pollKey();  // one key typed during the title is thrown away
    return Phase::Menu;
}

Phase runMenu(Game& g) {
    g.screen.setScreen(7);
    media::putImage(g.screen, 0, 0, g.state.pictures.menu, media::PutAction::Copy);
    MenuItem item = MenuItem::NewGame;
    // This first put has to come after the menu picture, because moveCursor begins by erasing a
    // cursor that is already on the screen.
    putCursor(g, item);
    for (;;) {
        const std::string& key = g.state.menuKeyText = g.keyboard.pollKey();
        if (key == media::keys::kEnter) {
            switch (item) {
                case MenuItem::NewGame: return startNewGame(g);
                case MenuItem::Continue:
                    // Two continues are allowed for each new game: counts 0 and 1 pass, 2 does
                    // not.
                    if (g.state.continuesUsed < 2) return continueLevel(g);
                    // Leaves only the inner switch; the loop goes on polling with the cursor
                    // unmoved.
                    break;
                case MenuItem::Quit: return Phase::Exit;
            }
        } else if (key == media::keys::kUp) {
            moveCursor(g, item, above(item));
        } else if (key == media::keys::kDown) {
            moveCursor(g, item, below(item));
        }
    }
}

}  // namespace game
