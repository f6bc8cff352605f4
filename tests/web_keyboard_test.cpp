// The browser's key events: KeyboardEvent.code through the shared key table
// into BIOS keystrokes, the layout's characters in code page 437, Ctrl+Break
// and the 15-keystroke buffer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/web/dom_key_code.h"
#include "hosts/web/web_keyboard.h"

namespace {

using media::Keystroke;
using namespace hosts::web;

// One key event and its expected result. `code` names the physical key, `key` is what the layout
// makes of it, in UTF-8. Empty `strokes` mean that the event must put nothing in the buffer.
struct KeyCase {
    const char* what;
    const char* code;
    unsigned modifiers;
    const char* key;
    std::vector<Keystroke> strokes;
    bool breaks = false;
};

// Turns keystrokes into text, so that a failed comparison shows readable pairs: Enter gives
// "(13,28)", and an empty list "nothing" instead of a blank.
std::string describe(const std::vector<Keystroke>& strokes) {
    std::string text;
    for (const Keystroke& k : strokes) text += "(" + std::to_string(k.character) + "," + std::to_string(k.scan) + ")";
    return text.empty() ? "nothing" : text;
}

TEST(WebKeyboard, EventsGiveTheBiosKeystrokes) {
    // The character comes from the layout and the scan code from the physical key: Ctrl+Z on a
    // German layout gives 26, as z is the 26th letter, with 0x15, the scan code of the key named
    // KeyY. AltGr is listed together with Ctrl and Alt and must still give its character, not a
    // Ctrl or Alt keystroke. The umlaut's two UTF-8 bytes become the single code page 437 byte
    // 0x84, while the euro sign has no such byte and gives nothing.
    const KeyCase cases[] = {
        {"Enter", "Enter", 0, "Enter", {{13, 0x1C}}},
        {"keypad Enter", "NumpadEnter", 0, "Enter", {{13, 0x1C}}},
        {"Escape", "Escape", 0, "Escape", {{27, 0x01}}},
        {"Up", "ArrowUp", 0, "ArrowUp", {{0, 72}}},
        {"Down", "ArrowDown", 0, "ArrowDown", {{0, 80}}},
        {"Left", "ArrowLeft", 0, "ArrowLeft", {{0, 75}}},
        {"Right", "ArrowRight", 0, "ArrowRight", {{0, 77}}},
        {"Ctrl+Right", "ArrowRight", kCtrl, "ArrowRight", {{0, 116}}},
        {"a letter", "KeyA", 0, "a", {{'a', 0x1E}}},
        {"Shift+letter", "KeyA", kShift, "A", {{'A', 0x1E}}},
        {"Ctrl+Z on a German layout (the key a US one calls Y)", "KeyY", kCtrl, "z", {{26, 0x15}}},
        {"Alt+letter", "KeyA", kAlt, "a", {{0, 0x1E}}},
        {"a German umlaut", "Quote", 0, "\xC3\xA4", {{0x84, 0x28}}},
        {"AltGr+Q on a German layout", "KeyQ", kAltGraph | kCtrl | kAlt, "@", {{'@', 0x10}}},
        {"a character the code page lacks", "KeyE", kAltGraph, "\xE2\x82\xAC", {}},
        {"a dead key", "Equal", 0, "Dead", {}},
        {"keypad 8 with Num Lock", "Numpad8", kNumLock, "8", {{'8', 0x48}}},
        {"keypad 8 without Num Lock", "Numpad8", 0, "ArrowUp", {{0, 0x48}}},
        {"Shift+keypad 8 with Num Lock", "Numpad8", kNumLock | kShift, "ArrowUp", {{0, 0x48}}},
        {"F1", "F1", 0, "F1", {{0, 0x3B}}},
        {"F12", "F12", 0, "F12", {{0, 134}}},
        {"Ctrl+Pause", "Pause", kCtrl, "Pause", {}, true},
        {"Ctrl+Scroll Lock", "ScrollLock", kCtrl, "ScrollLock", {}, true},
        {"Ctrl+Shift+Pause", "Pause", kCtrl | kShift, "Pause", {}},
        {"Pause alone", "Pause", 0, "Pause", {}},
        {"Shift alone", "ShiftLeft", kShift, "Shift", {}},
        {"a key the PC lacks", "AudioVolumeUp", 0, "AudioVolumeUp", {}},
        {"a code no browser sends", "KeyAB", 0, "a", {}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new keyboard for each row, so that neither leftover keystrokes nor a break request
        // reaches the next one.
        WebKeyboard keyboard;
        keyboard.keyDown(c.code, c.modifiers, c.key);
        std::vector<Keystroke> got;
        while (keyboard.waiting()) got.push_back(keyboard.take());
        EXPECT_EQ(describe(got), describe(c.strokes));
        // A break is reported apart from the buffer: Ctrl+Pause leaves no keystroke and only
        // raises this request.
        EXPECT_EQ(keyboard.breakRequested(), c.breaks);
    }
}

TEST(WebKeyboard, CodeNamesStandForOneUsageEach) {
    // The usages are USB HID keyboard numbers, where the digit row runs from 1 to 9 and then 0,
    // hence 0x1E for Digit1 and 0x27 for Digit0. A result of 0 means that the name is not known.
    // Near misses such as "F01" and "Digit10" must give 0 too, so a name has to match as a whole.
    const struct {
        const char* code;
        uint16_t usage;
    } cases[] = {
        {"KeyA", 0x04},
        {"KeyZ", 0x1D},
        {"Digit1", 0x1E},
        {"Digit0", 0x27},
        {"Enter", 0x28},
        {"Space", 0x2C},
        {"Backquote", 0x35},
        {"F1", 0x3A},
        {"F12", 0x45},
        {"Pause", 0x48},
        {"ArrowUp", 0x52},
        {"Numpad1", 0x59},
        {"Numpad0", 0x62},
        {"NumpadDecimal", 0x63},
        {"IntlBackslash", 0x64},
        {"ControlLeft", 0xE0},
        {"MetaRight", 0xE7},
        {"F13", 0},
        {"F0", 0},
        {"F01", 0},
        {"Digit10", 0},
        {"Key", 0},
        {"Keya", 0},
        {"Numpad", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(usageOfCode(c.code), c.usage) << '"' << c.code << '"';
    }
}

TEST(WebKeyboard, AFullBufferDropsWhatIsTypedAndEachRepeatCounts) {
    WebKeyboard keyboard;
    // No key is released in between, as when a key is held down: 15 of the 20 events fill the
    // buffer and the last 5 are lost.
    for (int i = 0; i < 20; ++i) keyboard.keyDown("ArrowRight", 0, "ArrowRight");
    EXPECT_EQ(keyboard.size(), 15u);
    keyboard.take();
    // The one keystroke taken has made room for exactly this one, which leaves 14 arrows and then
    // Escape.
    keyboard.keyDown("Escape", 0, "Escape");
    std::vector<Keystroke> got;
    while (keyboard.waiting()) got.push_back(keyboard.take());
    ASSERT_EQ(got.size(), 15u);
    EXPECT_EQ(got.back().character, 27);
    // The oldest keystrokes survive: a full buffer turns away the new one and does not overwrite
    // the front.
    EXPECT_EQ(got.front().scan, 77);
}

}  // namespace
