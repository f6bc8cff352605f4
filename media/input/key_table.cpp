#include "media/input/key_table.h"

#include <array>

#include "media/input/key_usage.h"

namespace media::keytable {

namespace {

namespace u = media::usage;

// One cell of the table: what a key gives in one shift state.
struct Code {
    enum Kind : uint8_t { None, Fixed, Text, CtrlLetter, Break };
    Kind kind = None;
    uint8_t character = 0;
};

// The table's cells are spelt as plain words (none, text, zero, chr(c)) so
// that each row of the table below reads as a line of words; they are not
// named as constants elsewhere are.
// NOLINTBEGIN(readability-identifier-naming)
constexpr Code none{};
constexpr Code text{Code::Text, 0};
constexpr Code ctrlLetter{Code::CtrlLetter, 0};
constexpr Code brk{Code::Break, 0};
// NOLINTEND(readability-identifier-naming)
constexpr Code chr(uint8_t c) { return {Code::Fixed, c}; }

struct Row {
    uint16_t key = 0;
    uint8_t scan = 0;  // the scan code the keyboard service reports for the key
    Code normal, shift, ctrl, alt;
    // Keys without a character code report a scan code of their own under
    // some shift states (F-keys with Shift, Ctrl+arrows, Alt+digits).
    uint8_t shiftScan = 0, ctrlScan = 0, altScan = 0;  // 0: same as `scan`
    bool keypadDigit = false;                          // Num Lock (inverted by Shift) makes it a digit
};

constexpr Code zero = chr(0);  // NOLINT(readability-identifier-naming): a table word, as above

// The BIOS gives grey and keypad navigation keys alike; Alt combinations the
// basic keyboard service does not know are dropped.
constexpr Row nav(uint16_t key, uint8_t scan, uint8_t ctrlScan, bool keypadDigit = false) {
    return Row{key, scan, zero, zero, zero, none, 0, ctrlScan, 0, keypadDigit};
}

constexpr Row letter(uint16_t key, uint8_t scan) { return Row{key, scan, text, text, ctrlLetter, zero}; }

constexpr Row fkey(uint16_t key, uint8_t scan, uint8_t shiftScan, uint8_t ctrlScan, uint8_t altScan) {
    return Row{key, scan, zero, zero, zero, zero, shiftScan, ctrlScan, altScan};
}

constexpr Row printable(uint16_t key, uint8_t scan, Code ctrl = none, Code alt = none, uint8_t altScan = 0) {
    return Row{key, scan, text, text, ctrl, alt, 0, 0, altScan};
}

// clang-format off: one row per key, laid out by hand.
constexpr Row kTable[] = {
    {u::kEscape, 0x01, chr(27), chr(27), chr(27), none},
    printable(u::digit(1), 0x02, none, zero, 120),
    printable(u::digit(2), 0x03, zero, zero, 121),
    printable(u::digit(3), 0x04, none, zero, 122),
    printable(u::digit(4), 0x05, none, zero, 123),
    printable(u::digit(5), 0x06, none, zero, 124),
    printable(u::digit(6), 0x07, chr(30), zero, 125),
    printable(u::digit(7), 0x08, none, zero, 126),
    printable(u::digit(8), 0x09, none, zero, 127),
    printable(u::digit(9), 0x0A, none, zero, 128),
    printable(u::digit(0), 0x0B, none, zero, 129),
    printable(u::kMinus, 0x0C, chr(31), zero, 130),
    printable(u::kEquals, 0x0D, none, zero, 131),
    {u::kBackspace, 0x0E, chr(8), chr(8), chr(127), none},
    {u::kTab, 0x0F, chr(9), zero, none, none},
    letter(u::letter('q'), 0x10),
    letter(u::letter('w'), 0x11),
    letter(u::letter('e'), 0x12),
    letter(u::letter('r'), 0x13),
    letter(u::letter('t'), 0x14),
    letter(u::letter('y'), 0x15),
    letter(u::letter('u'), 0x16),
    letter(u::letter('i'), 0x17),
    letter(u::letter('o'), 0x18),
    letter(u::letter('p'), 0x19),
    printable(u::kLeftBracket, 0x1A, chr(27)),
    printable(u::kRightBracket, 0x1B, chr(29)),
    {u::kReturn, 0x1C, chr(13), chr(13), chr(10), none},
    letter(u::letter('a'), 0x1E),
    letter(u::letter('s'), 0x1F),
    letter(u::letter('d'), 0x20),
    letter(u::letter('f'), 0x21),
    letter(u::letter('g'), 0x22),
    letter(u::letter('h'), 0x23),
    letter(u::letter('j'), 0x24),
    letter(u::letter('k'), 0x25),
    letter(u::letter('l'), 0x26),
    printable(u::kSemicolon, 0x27),
    printable(u::kApostrophe, 0x28),
    printable(u::kGrave, 0x29),
    printable(u::kBackslash, 0x2B, chr(28)),
    letter(u::letter('z'), 0x2C),
    letter(u::letter('x'), 0x2D),
    letter(u::letter('c'), 0x2E),
    letter(u::letter('v'), 0x2F),
    letter(u::letter('b'), 0x30),
    letter(u::letter('n'), 0x31),
    letter(u::letter('m'), 0x32),
    printable(u::kComma, 0x33),
    printable(u::kPeriod, 0x34),
    printable(u::kSlash, 0x35),
    printable(u::kKeypadMultiply, 0x37),
    {u::kSpace, 0x39, text, text, chr(32), chr(32)},
    fkey(u::function(1), 0x3B, 84, 94, 104),
    fkey(u::function(2), 0x3C, 85, 95, 105),
    fkey(u::function(3), 0x3D, 86, 96, 106),
    fkey(u::function(4), 0x3E, 87, 97, 107),
    fkey(u::function(5), 0x3F, 88, 98, 108),
    fkey(u::function(6), 0x40, 89, 99, 109),
    fkey(u::function(7), 0x41, 90, 100, 110),
    fkey(u::function(8), 0x42, 91, 101, 111),
    fkey(u::function(9), 0x43, 92, 102, 112),
    fkey(u::function(10), 0x44, 93, 103, 113),
    {u::kScrollLock, 0x46, none, none, brk, none},
    {u::kPause, 0x46, none, none, brk, none},
    nav(u::keypadDigit(7), 0x47, 119, true),
    nav(u::keypadDigit(8), 0x48, 141, true),
    nav(u::keypadDigit(9), 0x49, 132, true),
    printable(u::kKeypadMinus, 0x4A),
    nav(u::keypadDigit(4), 0x4B, 115, true),
    {u::keypadDigit(5), 0x4C, none, none, none, none, 0, 0, 0, true},
    nav(u::keypadDigit(6), 0x4D, 116, true),
    printable(u::kKeypadPlus, 0x4E),
    nav(u::keypadDigit(1), 0x4F, 117, true),
    nav(u::keypadDigit(2), 0x50, 145, true),
    nav(u::keypadDigit(3), 0x51, 118, true),
    nav(u::keypadDigit(0), 0x52, 146, true),
    nav(u::kKeypadPeriod, 0x53, 147, true),
    printable(u::kNonUsBackslash, 0x56),
    fkey(u::function(11), 133, 135, 137, 139),
    fkey(u::function(12), 134, 136, 138, 140),
    // The grey keys of the enhanced keyboard report as their keypad twins.
    {u::kKeypadEnter, 0x1C, chr(13), chr(13), chr(10), none},
    printable(u::kKeypadDivide, 0x35),
    nav(u::kHome, 0x47, 119),
    nav(u::kUp, 0x48, 141),
    nav(u::kPageUp, 0x49, 132),
    nav(u::kLeft, 0x4B, 115),
    nav(u::kRight, 0x4D, 116),
    nav(u::kEnd, 0x4F, 117),
    nav(u::kDown, 0x50, 145),
    nav(u::kPageDown, 0x51, 118),
    nav(u::kInsert, 0x52, 146),
    nav(u::kDelete, 0x53, 147),
};
// clang-format on

// Indexed by usage, so a key event costs one look-up.
struct Index {
    std::array<const Row*, u::kCount> rows{};
    constexpr Index() {
        for (const Row& row : kTable) rows[row.key] = &row;
    }
};
constexpr Index kIndex;

KeyResult resolve(const Row& row, Code code, uint8_t stateScan, char layoutLetter) {
    const uint8_t scan = stateScan ? stateScan : row.scan;
    switch (code.kind) {
        case Code::None: return {};
        case Code::Fixed: return {KeyResult::Kind::Stroke, {code.character, scan}};
        case Code::Text: return {KeyResult::Kind::Text, {0, scan}};
        case Code::Break: return {KeyResult::Kind::Break, {0, scan}};
        case Code::CtrlLetter:
            // The layout decides which letter the key is.
            if (layoutLetter >= 'a' && layoutLetter <= 'z') {
                return {KeyResult::Kind::Stroke, {static_cast<uint8_t>(layoutLetter - 'a' + 1), scan}};
            }
            return {};
    }
    return {};
}

}  // namespace

bool isModifierKey(uint16_t usage) {
    switch (usage) {
        case u::kLeftShift:
        case u::kRightShift:
        case u::kLeftCtrl:
        case u::kRightCtrl:
        case u::kLeftAlt:
        case u::kRightAlt:
        case u::kLeftGui:
        case u::kRightGui:
        case u::kCapsLock:
        case u::kNumLock: return true;
        default: return false;
    }
}

KeyResult translateKey(uint16_t usage, Modifiers modifiers, char layoutLetter) {
    if (usage >= u::kCount) return {};
    const Row* row = kIndex.rows[usage];
    if (!row) return {};
    const auto [shift, ctrl, alt, altGr, numLock] = modifiers;
    if (row->keypadDigit && !ctrl && !alt && numLock != shift) {
        return {KeyResult::Kind::Text, {0, row->scan}};
    }
    if (alt) {
        // Ctrl+Alt combinations have no code; Shift does not change Alt's.
        if (ctrl) return {};
        return resolve(*row, row->alt, row->altScan, layoutLetter);
    }
    if (ctrl) {
        if (shift && row->ctrl.kind == Code::Break) return {};
        return resolve(*row, row->ctrl, row->ctrlScan, layoutLetter);
    }
    if (shift) return resolve(*row, row->shift, row->shiftScan, layoutLetter);
    if (altGr) return {KeyResult::Kind::Text, {0, row->scan}};
    return resolve(*row, row->normal, 0, layoutLetter);
}

}  // namespace media::keytable
