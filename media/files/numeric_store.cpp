// Storing a value read from a file into the game's two number types.

#include <cmath>
#include <cstring>
#include <limits>

#include "media/files/numeric_file.h"
#include "media/service_error.h"

namespace media {

namespace {

// The rounding below reads the bits of the x86 80-bit format directly: an
// explicit 64-bit mantissa and a 15-bit biased exponent with the sign above.
static_assert(std::numeric_limits<long double>::digits == 64, "80-bit extended long double expected");
static_assert(sizeof(long double) >= 10);

struct Extended {
    uint64_t mantissa;
    int exponent;  // unbiased: the value is mantissa * 2^(exponent - 63)
    bool negative;
};

Extended bitsOf(long double value) {
    uint64_t mantissa;
    uint16_t signAndExponent;
    std::memcpy(&mantissa, &value, sizeof mantissa);
    std::memcpy(&signAndExponent, reinterpret_cast<const char*>(&value) + 8, sizeof signAndExponent);
    return {mantissa, (signAndExponent & 0x7FFF) - 16383, (signAndExponent & 0x8000) != 0};
}

}  // namespace

int16_t toInteger16(long double value) {
    // Whole and fraction are split with integer shifts: exact, independent of
    // the rounding mode, and much cheaper than the library's floor.
    const Extended x = bitsOf(value);
    if (x.exponent > 15) throw ServiceError(kOverflow);  // 65536 and up, infinities, NaN
    uint64_t whole = 0;
    if (x.exponent >= -1) {
        const uint64_t fraction = x.mantissa << (x.exponent + 1);  // binary point at the top
        whole = x.exponent >= 0 ? x.mantissa >> (63 - x.exponent) : 0;
        constexpr uint64_t kHalf = uint64_t{1} << 63;
        if (fraction > kHalf || (fraction == kHalf && (whole & 1) != 0)) ++whole;  // ties to even
    }
    const int64_t rounded = x.negative ? -static_cast<int64_t>(whole) : static_cast<int64_t>(whole);
    if (rounded < -32768 || rounded > 32767) throw ServiceError(kOverflow);
    return static_cast<int16_t>(rounded);
}

float toSingle(long double value) {
    // From half an ulp above the largest single upwards, rounding to nearest
    // (ties to even) would give infinity.
    constexpr long double kOverflowFrom = 0x1.ffffffp+127L;
    if (std::isnan(value) || std::fabs(value) >= kOverflowFrom) throw ServiceError(kOverflow);
    return static_cast<float>(value);
}

}  // namespace media
