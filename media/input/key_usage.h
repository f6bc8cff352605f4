#pragma once
// Keys by their USB HID usage (keyboard page): the position of a key on the
// keyboard, whatever its layout prints on it. SDL's scancodes are these
// numbers, and each KeyboardEvent.code of a browser names one of them.

#include <cstdint>

namespace media::usage {

inline constexpr uint16_t kA = 0x04;  // letters A..Z follow in order up to 0x1D
inline constexpr uint16_t kZ = 0x1D;
inline constexpr uint16_t k1 = 0x1E;  // digits 1..9 follow, then 0
inline constexpr uint16_t k0 = 0x27;
inline constexpr uint16_t kReturn = 0x28;
inline constexpr uint16_t kEscape = 0x29;
inline constexpr uint16_t kBackspace = 0x2A;
inline constexpr uint16_t kTab = 0x2B;
inline constexpr uint16_t kSpace = 0x2C;
inline constexpr uint16_t kMinus = 0x2D;
inline constexpr uint16_t kEquals = 0x2E;
inline constexpr uint16_t kLeftBracket = 0x2F;
inline constexpr uint16_t kRightBracket = 0x30;
inline constexpr uint16_t kBackslash = 0x31;
inline constexpr uint16_t kSemicolon = 0x33;
inline constexpr uint16_t kApostrophe = 0x34;
inline constexpr uint16_t kGrave = 0x35;
inline constexpr uint16_t kComma = 0x36;
inline constexpr uint16_t kPeriod = 0x37;
inline constexpr uint16_t kSlash = 0x38;
inline constexpr uint16_t kCapsLock = 0x39;
inline constexpr uint16_t kF1 = 0x3A;  // F1..F12 follow in order
inline constexpr uint16_t kF12 = 0x45;
inline constexpr uint16_t kPrintScreen = 0x46;
inline constexpr uint16_t kScrollLock = 0x47;
inline constexpr uint16_t kPause = 0x48;
inline constexpr uint16_t kInsert = 0x49;
inline constexpr uint16_t kHome = 0x4A;
inline constexpr uint16_t kPageUp = 0x4B;
inline constexpr uint16_t kDelete = 0x4C;
inline constexpr uint16_t kEnd = 0x4D;
inline constexpr uint16_t kPageDown = 0x4E;
inline constexpr uint16_t kRight = 0x4F;
inline constexpr uint16_t kLeft = 0x50;
inline constexpr uint16_t kDown = 0x51;
inline constexpr uint16_t kUp = 0x52;
inline constexpr uint16_t kNumLock = 0x53;
inline constexpr uint16_t kKeypadDivide = 0x54;
inline constexpr uint16_t kKeypadMultiply = 0x55;
inline constexpr uint16_t kKeypadMinus = 0x56;
inline constexpr uint16_t kKeypadPlus = 0x57;
inline constexpr uint16_t kKeypadEnter = 0x58;
inline constexpr uint16_t kKeypad1 = 0x59;  // keypad 1..9 follow, then 0
inline constexpr uint16_t kKeypad0 = 0x62;
inline constexpr uint16_t kKeypadPeriod = 0x63;
inline constexpr uint16_t kNonUsBackslash = 0x64;  // the extra key beside left Shift
inline constexpr uint16_t kLeftCtrl = 0xE0;
inline constexpr uint16_t kLeftShift = 0xE1;
inline constexpr uint16_t kLeftAlt = 0xE2;
inline constexpr uint16_t kLeftGui = 0xE3;
inline constexpr uint16_t kRightCtrl = 0xE4;
inline constexpr uint16_t kRightShift = 0xE5;
inline constexpr uint16_t kRightAlt = 0xE6;
inline constexpr uint16_t kRightGui = 0xE7;
inline constexpr uint16_t kCount = 0xE8;  // one past the highest usage a keyboard sends

constexpr uint16_t letter(char c) { return static_cast<uint16_t>(kA + (c - 'a')); }
constexpr uint16_t digit(int d) { return static_cast<uint16_t>(d == 0 ? k0 : k1 + d - 1); }
constexpr uint16_t keypadDigit(int d) { return static_cast<uint16_t>(d == 0 ? kKeypad0 : kKeypad1 + d - 1); }
constexpr uint16_t function(int n) { return static_cast<uint16_t>(kF1 + n - 1); }

}  // namespace media::usage
