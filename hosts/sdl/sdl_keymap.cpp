#include "hosts/sdl/sdl_keymap.h"

#include <array>

namespace media::sdlkeys {

namespace {

// One cell of the table: what a key gives in one shift state.
struct Code {
    enum Kind : uint8_t { None, Fixed, Text, CtrlLetter, Break };
    Kind kind = None;
    uint8_t character = 0;
};

constexpr Code none{};
constexpr Code text{Code::Text, 0};
constexpr Code ctrlLetter{Code::CtrlLetter, 0};
constexpr Code brk{Code::Break, 0};
constexpr Code chr(uint8_t c) { return {Code::Fixed, c}; }

struct Row {
    SDL_Scancode key;
    uint8_t scan;  // the scan code the keyboard service reports for the key
    Code normal, shift, ctrl, alt;
    // Keys without a character code report a scan code of their own under
    // some shift states (F-keys with Shift, Ctrl+arrows, Alt+digits).
    uint8_t shiftScan = 0, ctrlScan = 0, altScan = 0;  // 0: same as `scan`
    bool keypadDigit = false;                          // Num Lock (inverted by Shift) makes it a digit
};

constexpr Code zero = chr(0);

// The BIOS gives grey and keypad navigation keys alike; Alt combinations the
// basic keyboard service does not know are dropped.
constexpr Row nav(SDL_Scancode key, uint8_t scan, uint8_t ctrlScan, bool keypadDigit = false) {
    return Row{key, scan, zero, zero, zero, none, 0, ctrlScan, 0, keypadDigit};
}

constexpr Row letter(SDL_Scancode key, uint8_t scan) { return Row{key, scan, text, text, ctrlLetter, zero}; }

constexpr Row fkey(SDL_Scancode key, uint8_t scan, uint8_t shiftScan, uint8_t ctrlScan, uint8_t altScan) {
    return Row{key, scan, zero, zero, zero, zero, shiftScan, ctrlScan, altScan};
}

constexpr Row printable(SDL_Scancode key, uint8_t scan, Code ctrl = none, Code alt = none, uint8_t altScan = 0) {
    return Row{key, scan, text, text, ctrl, alt, 0, 0, altScan};
}

// clang-format off: one row per key, laid out by hand.
constexpr Row kTable[] = {
    {SDL_SCANCODE_ESCAPE, 0x01, chr(27), chr(27), chr(27), none},
    printable(SDL_SCANCODE_1, 0x02, none, zero, 120),
    printable(SDL_SCANCODE_2, 0x03, zero, zero, 121),
    printable(SDL_SCANCODE_3, 0x04, none, zero, 122),
    printable(SDL_SCANCODE_4, 0x05, none, zero, 123),
    printable(SDL_SCANCODE_5, 0x06, none, zero, 124),
    printable(SDL_SCANCODE_6, 0x07, chr(30), zero, 125),
    printable(SDL_SCANCODE_7, 0x08, none, zero, 126),
    printable(SDL_SCANCODE_8, 0x09, none, zero, 127),
    printable(SDL_SCANCODE_9, 0x0A, none, zero, 128),
    printable(SDL_SCANCODE_0, 0x0B, none, zero, 129),
    printable(SDL_SCANCODE_MINUS, 0x0C, chr(31), zero, 130),
    printable(SDL_SCANCODE_EQUALS, 0x0D, none, zero, 131),
    {SDL_SCANCODE_BACKSPACE, 0x0E, chr(8), chr(8), chr(127), none},
    {SDL_SCANCODE_TAB, 0x0F, chr(9), zero, none, none},
    letter(SDL_SCANCODE_Q, 0x10),
    letter(SDL_SCANCODE_W, 0x11),
    letter(SDL_SCANCODE_E, 0x12),
    letter(SDL_SCANCODE_R, 0x13),
    letter(SDL_SCANCODE_T, 0x14),
    letter(SDL_SCANCODE_Y, 0x15),
    letter(SDL_SCANCODE_U, 0x16),
    letter(SDL_SCANCODE_I, 0x17),
    letter(SDL_SCANCODE_O, 0x18),
    letter(SDL_SCANCODE_P, 0x19),
    printable(SDL_SCANCODE_LEFTBRACKET, 0x1A, chr(27)),
    printable(SDL_SCANCODE_RIGHTBRACKET, 0x1B, chr(29)),
    {SDL_SCANCODE_RETURN, 0x1C, chr(13), chr(13), chr(10), none},
    letter(SDL_SCANCODE_A, 0x1E),
    letter(SDL_SCANCODE_S, 0x1F),
    letter(SDL_SCANCODE_D, 0x20),
    letter(SDL_SCANCODE_F, 0x21),
    letter(SDL_SCANCODE_G, 0x22),
    letter(SDL_SCANCODE_H, 0x23),
    letter(SDL_SCANCODE_J, 0x24),
    letter(SDL_SCANCODE_K, 0x25),
    letter(SDL_SCANCODE_L, 0x26),
    printable(SDL_SCANCODE_SEMICOLON, 0x27),
    printable(SDL_SCANCODE_APOSTROPHE, 0x28),
    printable(SDL_SCANCODE_GRAVE, 0x29),
    printable(SDL_SCANCODE_BACKSLASH, 0x2B, chr(28)),
    letter(SDL_SCANCODE_Z, 0x2C),
    letter(SDL_SCANCODE_X, 0x2D),
    letter(SDL_SCANCODE_C, 0x2E),
    letter(SDL_SCANCODE_V, 0x2F),
    letter(SDL_SCANCODE_B, 0x30),
    letter(SDL_SCANCODE_N, 0x31),
    letter(SDL_SCANCODE_M, 0x32),
    printable(SDL_SCANCODE_COMMA, 0x33),
    printable(SDL_SCANCODE_PERIOD, 0x34),
    printable(SDL_SCANCODE_SLASH, 0x35),
    printable(SDL_SCANCODE_KP_MULTIPLY, 0x37),
    {SDL_SCANCODE_SPACE, 0x39, text, text, chr(32), chr(32)},
    fkey(SDL_SCANCODE_F1, 0x3B, 84, 94, 104),
    fkey(SDL_SCANCODE_F2, 0x3C, 85, 95, 105),
    fkey(SDL_SCANCODE_F3, 0x3D, 86, 96, 106),
    fkey(SDL_SCANCODE_F4, 0x3E, 87, 97, 107),
    fkey(SDL_SCANCODE_F5, 0x3F, 88, 98, 108),
    fkey(SDL_SCANCODE_F6, 0x40, 89, 99, 109),
    fkey(SDL_SCANCODE_F7, 0x41, 90, 100, 110),
    fkey(SDL_SCANCODE_F8, 0x42, 91, 101, 111),
    fkey(SDL_SCANCODE_F9, 0x43, 92, 102, 112),
    fkey(SDL_SCANCODE_F10, 0x44, 93, 103, 113),
    {SDL_SCANCODE_SCROLLLOCK, 0x46, none, none, brk, none},
    {SDL_SCANCODE_PAUSE, 0x46, none, none, brk, none},
    nav(SDL_SCANCODE_KP_7, 0x47, 119, true),
    nav(SDL_SCANCODE_KP_8, 0x48, 141, true),
    nav(SDL_SCANCODE_KP_9, 0x49, 132, true),
    printable(SDL_SCANCODE_KP_MINUS, 0x4A),
    nav(SDL_SCANCODE_KP_4, 0x4B, 115, true),
    {SDL_SCANCODE_KP_5, 0x4C, none, none, none, none, 0, 0, 0, true},
    nav(SDL_SCANCODE_KP_6, 0x4D, 116, true),
    printable(SDL_SCANCODE_KP_PLUS, 0x4E),
    nav(SDL_SCANCODE_KP_1, 0x4F, 117, true),
    nav(SDL_SCANCODE_KP_2, 0x50, 145, true),
    nav(SDL_SCANCODE_KP_3, 0x51, 118, true),
    nav(SDL_SCANCODE_KP_0, 0x52, 146, true),
    nav(SDL_SCANCODE_KP_PERIOD, 0x53, 147, true),
    printable(SDL_SCANCODE_NONUSBACKSLASH, 0x56),
    fkey(SDL_SCANCODE_F11, 133, 135, 137, 139),
    fkey(SDL_SCANCODE_F12, 134, 136, 138, 140),
    // The grey keys of the enhanced keyboard report as their keypad twins.
    {SDL_SCANCODE_KP_ENTER, 0x1C, chr(13), chr(13), chr(10), none},
    printable(SDL_SCANCODE_KP_DIVIDE, 0x35),
    nav(SDL_SCANCODE_HOME, 0x47, 119),
    nav(SDL_SCANCODE_UP, 0x48, 141),
    nav(SDL_SCANCODE_PAGEUP, 0x49, 132),
    nav(SDL_SCANCODE_LEFT, 0x4B, 115),
    nav(SDL_SCANCODE_RIGHT, 0x4D, 116),
    nav(SDL_SCANCODE_END, 0x4F, 117),
    nav(SDL_SCANCODE_DOWN, 0x50, 145),
    nav(SDL_SCANCODE_PAGEDOWN, 0x51, 118),
    nav(SDL_SCANCODE_INSERT, 0x52, 146),
    nav(SDL_SCANCODE_DELETE, 0x53, 147),
};
// clang-format on

// Indexed by SDL scancode, so a key event costs one look-up.
struct Index {
    std::array<const Row*, SDL_NUM_SCANCODES> rows{};
    constexpr Index() {
        for (const Row& row : kTable) rows[row.key] = &row;
    }
};
constexpr Index kIndex;

KeyResult resolve(const Row& row, Code code, uint8_t stateScan, SDL_Keycode sym) {
    const uint8_t scan = stateScan ? stateScan : row.scan;
    switch (code.kind) {
        case Code::None: return {};
        case Code::Fixed: return {KeyResult::Kind::Stroke, {code.character, scan}};
        case Code::Text: return {KeyResult::Kind::Text, {0, scan}};
        case Code::Break: return {KeyResult::Kind::Break, {0, scan}};
        case Code::CtrlLetter:
            // The layout decides which letter the key is (Ctrl+Z on a German
            // keyboard is the key a US keyboard calls Y).
            if (sym >= SDLK_a && sym <= SDLK_z) {
                return {KeyResult::Kind::Stroke, {static_cast<uint8_t>(sym - SDLK_a + 1), scan}};
            }
            return {};
    }
    return {};
}

}  // namespace

bool isModifierKey(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT:
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL:
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT:
        case SDL_SCANCODE_LGUI:
        case SDL_SCANCODE_RGUI:
        case SDL_SCANCODE_CAPSLOCK:
        case SDL_SCANCODE_NUMLOCKCLEAR:
        case SDL_SCANCODE_MODE: return true;
        default: return false;
    }
}

KeyResult translateKey(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod) {
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return {};
    const Row* row = kIndex.rows[scancode];
    if (!row) return {};
    const bool shift = mod & KMOD_SHIFT;
    const bool ctrl = mod & KMOD_CTRL;
    // Right Alt is AltGr on most layouts: it selects characters, which come
    // as text, rather than Alt combinations.
    const bool alt = mod & KMOD_LALT;
    if (row->keypadDigit && !ctrl && !alt && (((mod & KMOD_NUM) != 0) != shift)) {
        return {KeyResult::Kind::Text, {0, row->scan}};
    }
    if (alt) {
        // Ctrl+Alt combinations have no code; Shift does not change Alt's.
        if (ctrl) return {};
        return resolve(*row, row->alt, row->altScan, sym);
    }
    if (ctrl) {
        if (shift && row->ctrl.kind == Code::Break) return {};
        return resolve(*row, row->ctrl, row->ctrlScan, sym);
    }
    if (shift) return resolve(*row, row->shift, row->shiftScan, sym);
    if (mod & (KMOD_RALT | KMOD_MODE)) return {KeyResult::Kind::Text, {0, row->scan}};
    return resolve(*row, row->normal, 0, sym);
}

}  // namespace media::sdlkeys
