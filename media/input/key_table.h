#pragma once
// The PC keyboard as the BIOS keyboard service reports it: character code and
// scan code for every key (by USB HID usage, media/input/key_usage.h) and
// shift state the keyboard knows. Printable characters come from the
// layout, so the host supplies them as text. Every host maps its key events
// through this one table.

#include <cstdint>

#include "media/host.h"

namespace media::keytable {

struct KeyResult {
    enum class Kind {
        None,    // the key gives no keystroke in this state
        Stroke,  // `stroke` goes into the buffer as it is
        Text,    // the character is the layout's text for the key press;
                 // `stroke.scan` is the key's scan code
        Break,   // Ctrl+Break: sets the break request, never reaches the buffer
    };
    Kind kind = Kind::None;
    Keystroke stroke{0, 0};
};

// The shift state of a key press. `alt` is the left Alt key; AltGr (right
// Alt on most layouts) selects characters, which come as text.
struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool altGr = false;
    bool numLock = false;
};

// A key going down (or repeating). `layoutLetter` is the letter 'a'..'z' the
// layout puts on the key, or 0: Ctrl+letter follows the layout (Ctrl+Z on a
// German keyboard is the key a US keyboard calls Y).
KeyResult translateKey(uint16_t usage, Modifiers modifiers, char layoutLetter);

// Shift, Ctrl, Alt, the logo keys and the lock keys give nothing themselves
// and leave pending text alone.
bool isModifierKey(uint16_t usage);

}  // namespace media::keytable
