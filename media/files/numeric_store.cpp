// Storing a value read from a file into the game's two number types. Both
// conversions work on the extended value's integer fields: exact, and
// independent of the machine's floating-point modes.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "media/files/numeric_file.h"
#include "media/service_error.h"

namespace media {

namespace {

// value >> shift, rounded to nearest with ties to even; shift from 1 on.
uint64_t shiftRounded(uint64_t value, int shift) {
    if (shift > 64) return 0;  // under half of the last place kept
    const uint64_t kept = shift == 64 ? 0 : value >> shift;
    const uint64_t rest = shift == 64 ? value : value & ((uint64_t{1} << shift) - 1);
    const uint64_t half = uint64_t{1} << (shift - 1);
    return kept + ((rest > half || (rest == half && (kept & 1) != 0)) ? 1 : 0);
}

}  // namespace

int16_t toInteger16(Extended value) {
    // Whole and fraction are split with integer shifts: exact, and much
    // cheaper than a library's floor.
    const int exponent = value.biasedExponent() - Extended::kBias;  // of the integer bit
    if (exponent > 15) throw ServiceError(kOverflow);               // 65536 and up, infinities, NaN
    uint64_t whole = 0;
    if (exponent >= -1) {
        const uint64_t fraction = value.significand << (exponent + 1);  // binary point at the top
        whole = exponent >= 0 ? value.significand >> (63 - exponent) : 0;
        constexpr uint64_t kHalf = uint64_t{1} << 63;
        if (fraction > kHalf || (fraction == kHalf && (whole & 1) != 0)) ++whole;  // ties to even
    }
    const int64_t rounded = value.negative() ? -static_cast<int64_t>(whole) : static_cast<int64_t>(whole);
    if (rounded < -32768 || rounded > 32767) throw ServiceError(kOverflow);
    return static_cast<int16_t>(rounded);
}

int16_t toInteger16(float value) { return toInteger16(extendedFromSingle(value)); }

float toSingle(Extended value) {
    constexpr uint32_t kInfinityBits = 0x7F800000;
    const int biased = value.biasedExponent();
    if (biased == Extended::kSpecialExponent) throw ServiceError(kOverflow);  // infinities and NaN
    uint32_t bits = 0;
    // Zero stays zero, and extended subnormals lie far below the smallest
    // single, so they become zero too.
    if (biased != 0) {
        const int exponent = biased - Extended::kBias;  // of the leading bit
        if (exponent > 127) throw ServiceError(kOverflow);
        // A normal single keeps 24 of the 64 bits, a subnormal fewer. The
        // rounded significand carries its leading bit into the exponent field,
        // so a round-up past 2^24 or into the normal range comes out right.
        const uint64_t kept = shiftRounded(value.significand, 40 + std::max(0, -126 - exponent));
        bits = (static_cast<uint32_t>(std::max(0, exponent + 126)) << 23) + static_cast<uint32_t>(kept);
        // From half a place above the largest single on, the nearest is infinity.
        if (bits >= kInfinityBits) throw ServiceError(kOverflow);
    }
    if (value.negative()) bits |= 0x80000000u;
    // memcpy rather than std::bit_cast, which the browser build's library lacks.
    float single;
    std::memcpy(&single, &bits, sizeof single);
    return single;
}

}  // namespace media
