#include "media/files/numeric_field.h"

#include <algorithm>
#include <cstdint>

#include "media/files/decimal_extended.h"

namespace media {
namespace {

constexpr int kKeptDigits = 18;
constexpr int kExponentCap = 9999;

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// 0-9 then A-Z for 10-35; -1 for anything else.
int digitValue(char c) {
    if (isDigit(c)) return c - '0';
    c = upper(c);
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return -1;
}

// The text after the ampersand. The 16 bits gathered are read as a signed
// integer, so &HFFFF is -1.
Extended radixValue(std::string_view s) {
    unsigned radix = 8;
    size_t i = 0;
    if (!s.empty()) {
        char c = upper(s[0]);
        if (c == 'H')
            radix = 16, i = 1;
        else if (c == 'O' || c == 'Q')
            radix = 8, i = 1;
        else if (c == 'B')
            radix = 2, i = 1;
    }
    uint32_t value = 0;
    bool anyDigit = false;
    for (; i < s.size(); ++i) {
        int d = digitValue(s[i]);
        if (d < 0 || static_cast<unsigned>(d) >= radix) break;
        value = value * radix + static_cast<unsigned>(d);
        if (value > 0xFFFF) return {};
        anyDigit = true;
    }
    if (!anyDigit) return {};
    return extendedFromInteger(static_cast<int16_t>(static_cast<uint16_t>(value)));
}

Extended decimalValue(std::string_view s) {
    size_t i = 0;
    const size_t n = s.size();
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';

    uint64_t mantissa = 0;
    int kept = 0;
    int power = 0;  // where the decimal point sits relative to the kept digits
    bool anyDigit = false, point = false;
    for (; i < n; ++i) {
        char c = s[i];
        if (isDigit(c)) {
            anyDigit = true;
            int d = c - '0';
            if (kept == 0 && d == 0) {
                if (point) --power;  // leading zeros are not significant
            } else if (kept < kKeptDigits) {
                mantissa = mantissa * 10 + static_cast<unsigned>(d);
                ++kept;
                if (point) --power;
            } else if (!point) {
                ++power;  // dropped, but still a place before the point
            }
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }

    int exponent = 0;
    if (i < n && (upper(s[i]) == 'E' || upper(s[i]) == 'D')) {
        ++i;
        bool expNegative = false;
        if (i < n && (s[i] == '+' || s[i] == '-')) expNegative = s[i++] == '-';
        for (; i < n && isDigit(s[i]); ++i) exponent = std::min(exponent * 10 + (s[i] - '0'), kExponentCap);
        if (expNegative) exponent = -exponent;
    }

    // Zero has no sign here, and a value too small for the range is zero.
    if (!anyDigit || mantissa == 0) return {};
    return extendedFromDecimal(mantissa, power + exponent, negative);
}

}  // namespace

Extended fieldValue(std::string_view field) {
    if (!field.empty() && field[0] == '&') return radixValue(field.substr(1));
    return decimalValue(field);
}

}  // namespace media
