#include "hosts/sdl/sdl_keymap.h"

#include "media/input/key_usage.h"

namespace hosts::sdlkeys {

// SDL numbers its scancodes by USB HID usage, so they index the shared table.
static_assert(SDL_SCANCODE_A == media::usage::kA && SDL_SCANCODE_0 == media::usage::k0 &&
              SDL_SCANCODE_F12 == media::usage::kF12 && SDL_SCANCODE_KP_PERIOD == media::usage::kKeypadPeriod &&
              SDL_SCANCODE_NONUSBACKSLASH == media::usage::kNonUsBackslash &&
              SDL_SCANCODE_LCTRL == media::usage::kLeftCtrl && SDL_SCANCODE_RGUI == media::usage::kRightGui);

KeyResult translateKey(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod) {
    if (scancode < 0 || scancode >= media::usage::kCount) return {};
    const media::keytable::Modifiers modifiers{
        .shift = (mod & KMOD_SHIFT) != 0,
        .ctrl = (mod & KMOD_CTRL) != 0,
        .alt = (mod & KMOD_LALT) != 0,
        .altGr = (mod & (KMOD_RALT | KMOD_MODE)) != 0,
        .numLock = (mod & KMOD_NUM) != 0,
    };
    const char letter = sym >= SDLK_a && sym <= SDLK_z ? static_cast<char>(sym) : '\0';
    return media::keytable::translateKey(static_cast<uint16_t>(scancode), modifiers, letter);
}

// SDL's Mode key (AltGr on some X setups) has no usage of its own.
bool isModifierKey(SDL_Scancode scancode) {
    return scancode == SDL_SCANCODE_MODE || (scancode >= 0 && scancode < media::usage::kCount &&
                                             media::keytable::isModifierKey(static_cast<uint16_t>(scancode)));
}

}  // namespace hosts::sdlkeys
