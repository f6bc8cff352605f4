#pragma once
// An extended value as this machine's long double, for showing and checking
// values outside the reader. Exact wherever long double has at least the
// extended format's 64 significant bits and its exponent range: the x87
// format itself, or the 128-bit format of other machines.

#include <algorithm>
#include <cmath>
#include <limits>

#include "media/files/extended.h"

namespace media {

inline long double toLongDouble(Extended value) {
    static_assert(
        std::numeric_limits<long double>::digits >= 64 && std::numeric_limits<long double>::max_exponent >= 16384,
        "long double cannot hold every extended value");
    const int biased = value.biasedExponent();
    long double magnitude;
    if (biased == Extended::kSpecialExponent) {
        magnitude = (value.significand << 1) == 0 ? std::numeric_limits<long double>::infinity()
                                                  : std::numeric_limits<long double>::quiet_NaN();
    } else {
        // Subnormals (biased exponent 0) share the scale of the smallest normals.
        magnitude = std::ldexp(static_cast<long double>(value.significand), std::max(biased, 1) - Extended::kBias - 63);
    }
    return value.negative() ? -magnitude : magnitude;
}

}  // namespace media
