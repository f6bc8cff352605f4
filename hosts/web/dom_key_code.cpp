/*
 * Turns a browser's key name into a usage number, without keeping any state. Letters, digits,
 * keypad digits and function keys are recognised by their pattern and computed; other names are
 * looked up one by one in a table. Matching is exact and case-sensitive, and a name that fits
 * neither way gives 0.
 */
#include "hosts/web/dom_key_code.h"

#include "media/input/key_usage.h"

namespace hosts::web {

namespace {

namespace u = media::usage;

struct Named {
    std::string_view code;
    uint16_t usage;
};

// The names that do not follow a pattern (letters, digits, F-keys and the
// keypad digits are built below).
constexpr Named kNamed[] = {
    {"Enter", u::kReturn},
    {"Escape", u::kEscape},
    {"Backspace", u::kBackspace},
    {"Tab", u::kTab},
    {"Space", u::kSpace},
    {"Minus", u::kMinus},
    {"Equal", u::kEquals},
    {"BracketLeft", u::kLeftBracket},
    {"BracketRight", u::kRightBracket},
    {"Backslash", u::kBackslash},
    {"Semicolon", u::kSemicolon},
    {"Quote", u::kApostrophe},
    {"Backquote", u::kGrave},
    {"Comma", u::kComma},
    {"Period", u::kPeriod},
    {"Slash", u::kSlash},
    {"CapsLock", u::kCapsLock},
    {"PrintScreen", u::kPrintScreen},
    {"ScrollLock", u::kScrollLock},
    {"Pause", u::kPause},
    {"Insert", u::kInsert},
    {"Home", u::kHome},
    {"PageUp", u::kPageUp},
    {"Delete", u::kDelete},
    {"End", u::kEnd},
    {"PageDown", u::kPageDown},
    {"ArrowRight", u::kRight},
    {"ArrowLeft", u::kLeft},
    {"ArrowDown", u::kDown},
    {"ArrowUp", u::kUp},
    {"NumLock", u::kNumLock},
    {"NumpadDivide", u::kKeypadDivide},
    {"NumpadMultiply", u::kKeypadMultiply},
    {"NumpadSubtract", u::kKeypadMinus},
    {"NumpadAdd", u::kKeypadPlus},
    {"NumpadEnter", u::kKeypadEnter},
    {"NumpadDecimal", u::kKeypadPeriod},
    {"IntlBackslash", u::kNonUsBackslash},
    {"ControlLeft", u::kLeftCtrl},
    {"ShiftLeft", u::kLeftShift},
    {"AltLeft", u::kLeftAlt},
    {"MetaLeft", u::kLeftGui},
    {"ControlRight", u::kRightCtrl},
    {"ShiftRight", u::kRightShift},
    {"AltRight", u::kRightAlt},
    {"MetaRight", u::kRightGui},
};

// "F1".."F12", "Digit0".."Digit9" and "Numpad0".."Numpad9": a number after a
// prefix, within bounds.
bool numberAfter(std::string_view code, std::string_view prefix, int lowest, int highest, int& number) {
    // A bare prefix is refused too, so "F" alone is not a function key.
    if (code.size() <= prefix.size() || code.substr(0, prefix.size()) != prefix) return false;
    const std::string_view digits = code.substr(prefix.size());
    // Two digits at most keep the number small, and a leading zero is refused so that each key has
    // one spelling: "F1" passes, "F01" does not.
    if (digits.size() > 2 || (digits.size() == 2 && digits[0] == '0')) return false;
    number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    // The number may have been written even when the result is false, so callers use it only after
    // true.
    return number >= lowest && number <= highest;
}

}  // namespace

uint16_t usageOfCode(std::string_view code) {
    // "KeyA" becomes 'a', since the letter is handed on in lower case.
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
        return u::letter(static_cast<char>(code[3] - 'A' + 'a'));
    }
    int n = 0;
    if (numberAfter(code, "Digit", 0, 9, n) && code.size() == 6) return u::digit(n);
    // "Numpad7" gives 7, while "NumpadAdd" fails the digit test and goes on to the table.
    if (numberAfter(code, "Numpad", 0, 9, n) && code.size() == 7) return u::keypadDigit(n);
    // "F12" gives 12; "F13" is out of bounds, is not in the table either, and ends as 0.
    if (numberAfter(code, "F", 1, 12, n)) return u::function(n);
    for (const Named& named : kNamed) {
        if (named.code == code) return named.usage;
    }
    return 0;
}

}  // namespace hosts::web
