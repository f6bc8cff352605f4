#include "media/files/extended.h"

#include <bit>
#include <cstring>

namespace media {

namespace {

constexpr uint16_t signOf(bool negative) { return negative ? Extended::kSignBit : 0; }

}  // namespace

Extended extendedFromInteger(int64_t value) {
    if (value == 0) return {};
    const bool negative = value < 0;
    // Negated as unsigned so that the most negative value keeps its magnitude.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const int zeros = std::countl_zero(magnitude);
    return {magnitude << zeros, static_cast<uint16_t>((63 - zeros + Extended::kBias) | signOf(negative))};
}

Extended extendedFromSingle(float value) {
    // memcpy rather than std::bit_cast, which the browser build's library lacks.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 31) != 0;
    const int field = static_cast<int>((bits >> 23) & 0xFF);
    const uint64_t fraction = bits & 0x7FFFFF;
    if (field == 0xFF) {
        // An infinity, or a NaN that keeps its payload below the quiet bit.
        const uint64_t integerBit = uint64_t{1} << 63;
        return {integerBit | (fraction << 40), static_cast<uint16_t>(Extended::kSpecialExponent | signOf(negative))};
    }
    if (field == 0 && fraction == 0) return {0, signOf(negative)};
    // A subnormal single is fraction * 2^-149; a normal one has the hidden bit.
    const uint64_t whole = field == 0 ? fraction : fraction | (uint64_t{1} << 23);
    const int scale = field == 0 ? -149 : field - 150;
    const int zeros = std::countl_zero(whole);
    const int exponent = 63 - zeros + scale;  // of the leading bit
    return {whole << zeros, static_cast<uint16_t>((exponent + Extended::kBias) | signOf(negative))};
}

Extended extendedInfinity(bool negative) {
    return {uint64_t{1} << 63, static_cast<uint16_t>(Extended::kSpecialExponent | signOf(negative))};
}

}  // namespace media
