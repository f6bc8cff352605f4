/*
 * Turns each browser keydown into a queued keystroke, a pending break or nothing. The key code
 * picks the physical key, and the shared table decides from it, the shift state and a letter hint
 * what the key gives. Only when the table answers that the key types text is the layout's
 * character converted to a code page 437 byte and queued with the table's scan code.
 */
#include "hosts/web/web_keyboard.h"

#include <string>

#include "hosts/web/dom_key_code.h"
#include "media/display/cp437.h"
#include "media/input/key_table.h"

namespace hosts::web {

namespace {

// A key's text is one character; longer values of KeyboardEvent.key name
// keys ("Enter", "Dead", "Unidentified").
bool oneCharacter(std::string_view key) {
    if (key.empty()) return false;
    const auto lead = static_cast<unsigned char>(key[0]);
    // The lead byte tells how long one character is: "é" is C3 A9, 2 expected and 2 present, while
    // "Enter" expects 1 but has 5.
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    return key.size() == length;
}

char layoutLetter(std::string_view key) {
    if (key.size() != 1) return '\0';
    const char c = key[0];
    if (c >= 'a' && c <= 'z') return c;
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    return '\0';
}

}  // namespace

void WebKeyboard::keyDown(std::string_view code, unsigned modifiers, std::string_view key) {
    const uint16_t usage = usageOfCode(code);
    if (usage == 0 || media::keytable::isModifierKey(usage)) return;
    // Some systems report AltGr as Ctrl+Alt as well; it selects characters.
    const bool altGraph = (modifiers & kAltGraph) != 0;
    const media::keytable::Modifiers shiftState{
        .shift = (modifiers & kShift) != 0,
        .ctrl = !altGraph && (modifiers & kCtrl) != 0,
        .alt = !altGraph && (modifiers & kAlt) != 0,
        .altGr = altGraph,
        .numLock = (modifiers & kNumLock) != 0,
    };
    const media::keytable::KeyResult result = media::keytable::translateKey(usage, shiftState, layoutLetter(key));
    switch (result.kind) {
        case media::keytable::KeyResult::Kind::Stroke: buffer_.push(result.stroke); break;
        case media::keytable::KeyResult::Kind::Break: break_ = true; break;
        case media::keytable::KeyResult::Kind::Text:
            if (!oneCharacter(key)) break;
            // A character without a byte in the code page, such as the euro sign, converts to an
            // empty string and queues nothing.
            for (char c : media::cp437::fromUtf8(key)) buffer_.push({static_cast<uint8_t>(c), result.stroke.scan});
            break;
        case media::keytable::KeyResult::Kind::None: break;
    }
}

}  // namespace hosts::web
