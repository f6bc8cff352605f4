#pragma once
// Real numbers in the 80-bit extended format the data files are read into: a
// sign, a 15-bit biased exponent and a 64-bit significand whose top bit is
// the explicit integer bit. Held as plain integers and rounded with integer
// arithmetic, so that every machine reads a file to the same bits.

#include <cstdint>

namespace media {

struct Extended {
    static constexpr int kBias = 16383;
    static constexpr int kSpecialExponent = 0x7FFF;  // infinities and NaNs
    static constexpr int kMinExponent = 1 - kBias;   // of the smallest normal number
    static constexpr uint16_t kSignBit = 0x8000;

    uint64_t significand = 0;
    uint16_t signExponent = 0;  // the sign above the biased exponent; 0 for zeros and subnormals

    constexpr bool negative() const { return (signExponent & kSignBit) != 0; }
    constexpr int biasedExponent() const { return signExponent & kSpecialExponent; }
    constexpr bool isZero() const { return significand == 0 && biasedExponent() == 0; }
    friend constexpr bool operator==(const Extended&, const Extended&) = default;
};

// These three are exact.
Extended extendedFromInteger(int64_t value);
Extended extendedFromSingle(float value);
Extended extendedInfinity(bool negative);

}  // namespace media
