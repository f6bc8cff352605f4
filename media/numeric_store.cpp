// Storing a value read from a file into the game's two number types.

#include <cmath>

#include "media/numeric_file.h"
#include "media/service_error.h"

namespace media {

int16_t toInteger16(long double value) {
    // Also refuses NaN and the infinities.
    if (!(value > -32769.0L && value < 32768.0L)) throw ServiceError(kOverflow);
    // Done by hand rather than with the current rounding mode: the fraction
    // of a number this small is exact, and a tie goes to the even neighbour.
    long double whole = std::floor(value);
    long double fraction = value - whole;
    if (fraction > 0.5L || (fraction == 0.5L && std::fmod(whole, 2.0L) != 0.0L)) whole += 1.0L;
    if (whole < -32768.0L || whole > 32767.0L) throw ServiceError(kOverflow);
    return static_cast<int16_t>(whole);
}

float toSingle(long double value) {
    // From half an ulp above the largest single upwards, rounding to nearest
    // (ties to even) would give infinity.
    constexpr long double kOverflowFrom = 0x1.ffffffp+127L;
    if (std::isnan(value) || std::fabs(value) >= kOverflowFrom) throw ServiceError(kOverflow);
    return static_cast<float>(value);
}

}  // namespace media
