#pragma once
// SDL key events into the shared PC keyboard table (media/input/key_table.h):
// SDL's scancodes are USB HID usages; its modifier state and the layout's
// key give the table's shift state and letter.

#include <SDL_keyboard.h>

#include <cstdint>

#include "media/input/key_table.h"

namespace hosts::sdlkeys {

using media::keytable::KeyResult;

// A key going down (or repeating). `sym` is the layout's key, used for
// Ctrl+letter; `mod` the SDL modifier state, Caps and Num Lock included.
KeyResult translateKey(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod);

// Modifier keys themselves give nothing and leave pending text alone.
bool isModifierKey(SDL_Scancode scancode);

}  // namespace hosts::sdlkeys
