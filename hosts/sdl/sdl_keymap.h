#pragma once
// The PC keyboard as the BIOS keyboard service reports it, from SDL key
// events: character code and scan code for every key and shift state the
// keyboard knows, with printable characters taken from the layout.

#include <SDL_keyboard.h>

#include <cstdint>

#include "media/host.h"

namespace media::sdlkeys {

struct KeyResult {
    enum class Kind {
        None,    // the key gives no keystroke in this state
        Stroke,  // `stroke` goes into the buffer as it is
        Text,    // the character comes with the text input event that follows;
                 // `stroke.scan` is the key's scan code
        Break,   // Ctrl+Break: sets the break request, never reaches the buffer
    };
    Kind kind = Kind::None;
    Keystroke stroke{0, 0};
};

// A key going down (or repeating). `sym` is the layout's key, used for
// Ctrl+letter; `mod` the SDL modifier state, Caps and Num Lock included.
KeyResult translateKey(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod);

// Modifier keys themselves give nothing and leave pending text alone.
bool isModifierKey(SDL_Scancode scancode);

}  // namespace media::sdlkeys
