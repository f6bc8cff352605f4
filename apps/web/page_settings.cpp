// The page asks the module what a run would make of a settings file, so
// that its sound button shows what the game will do, read by the game's own
// rules (a second number of 1.0 is sound, 7 is silence, a missing one ends
// the run). The page calls this while the game waits for the start.

#include <emscripten/emscripten.h>

#include "game/game.h"
#include "media/service_error.h"

// 1 when the "levnum" in dir gives sound, 0 when it gives silence, and the
// error number, negated, when the start-up would end on it.
extern "C" EMSCRIPTEN_KEEPALIVE int qr_settings_sound(const char* dir) {
    try {
        return game::playsSound(game::readSettings(dir).soundOn) ? 1 : 0;
    } catch (const media::ServiceError& e) {
        return -e.number;
    }
}
