#pragma once
// The extended value that a long double holds exactly, so that test cases can
// be written as long double literals (in hexadecimal where the decimal is not
// exact). Throws for a long double with more bits than the extended format.

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "media/files/extended.h"

namespace testsupport {

inline media::Extended exactExtended(long double value) {
    using media::Extended;
    const bool negative = std::signbit(value);
    const uint16_t sign = negative ? Extended::kSignBit : 0;
    if (std::isnan(value)) return {uint64_t{3} << 62, Extended::kSpecialExponent};
    if (std::isinf(value)) return media::extendedInfinity(negative);
    if (value == 0) return {0, sign};
    int exponent = 0;
    std::frexp(std::fabs(value), &exponent);  // |value| = f * 2^exponent, f in [0.5, 1)
    const int biased = exponent - 1 + Extended::kBias;
    if (biased >= Extended::kSpecialExponent) throw std::invalid_argument("beyond the extended range");
    // Subnormals are multiples of 2^-16445 with biased exponent 0.
    const long double significand =
        biased >= 1 ? std::ldexp(std::fabs(value), 64 - exponent) : std::ldexp(std::fabs(value), 16445);
    if (significand != std::floor(significand) || significand >= 0x1p64L)
        throw std::invalid_argument("not an extended value: " + std::to_string(static_cast<double>(value)));
    return {static_cast<uint64_t>(significand), static_cast<uint16_t>((biased >= 1 ? biased : 0) | sign)};
}

}  // namespace testsupport
