#include "media/files/decimal_extended.h"

#include <array>
#include <bit>

#include "media/files/big_integer.h"
#include "media/files/powers_of_ten.h"

namespace media {

namespace {

__extension__ typedef unsigned __int128 U128;

// Outside these decimal exponents the result is zero or infinite whatever
// the digits: below, even 2^64 * 10^power is under half the smallest
// subnormal; above, 10^power alone passes the largest finite value.
constexpr int kLowestPower = -4987;
constexpr int kHighestPower = 4932;
static_assert(kLowestPower >= kFirstPowerStep * kPowerStep && kHighestPower < (kLastPowerStep + 1) * kPowerStep);

// 5^0 .. 5^26, all below 2^61, so that a 64-bit digits times one fits 128 bits.
constexpr std::array<uint64_t, kPowerStep> makeFives() {
    std::array<uint64_t, kPowerStep> fives{};
    uint64_t v = 1;
    for (auto& f : fives) {
        f = v;
        v *= 5;
    }
    return fives;
}
constexpr auto kFives = makeFives();

int countLeadingZeros(U128 v) {
    const auto high = static_cast<uint64_t>(v >> 64);
    return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<uint64_t>(v));
}

// The leading 128 bits of digits * 10^power: the exact value lies in
// [top, top + slack) times 2^weight.
struct Estimate {
    U128 top;  // the top bit set
    int weight;
    int slack;  // 0 when top is the exact value
};

Estimate estimate(uint64_t digits, int power) {
    // power = 27 q + r: 10^power = 10^(27 q) * 5^r * 2^r.
    const int q = power >= 0 ? power / kPowerStep : -((kPowerStep - 1 - power) / kPowerStep);
    const int r = power - q * kPowerStep;
    const PowerOfTen& t = kPowersOfTen[static_cast<size_t>(q - kFirstPowerStep)];
    const U128 a = static_cast<U128>(digits) * kFives[static_cast<size_t>(r)];

    // The 256-bit product of a and the table's significand, as high:low.
    const auto a1 = static_cast<uint64_t>(a >> 64), a0 = static_cast<uint64_t>(a);
    const U128 p00 = static_cast<U128>(a0) * t.low, p01 = static_cast<U128>(a0) * t.high;
    const U128 p10 = static_cast<U128>(a1) * t.low, p11 = static_cast<U128>(a1) * t.high;
    const U128 middle = (p00 >> 64) + static_cast<uint64_t>(p01) + static_cast<uint64_t>(p10);
    const U128 low = (middle << 64) | static_cast<uint64_t>(p00);
    const U128 high = p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64);

    // The table's significand is at least 2^127, so the product has at least
    // 128 bits; keep its top 128.
    const int shift = high == 0 ? 0 : 128 - countLeadingZeros(high);
    U128 top = low;
    bool cut = false;
    if (shift == 128) {
        top = high;
        cut = low != 0;
    } else if (shift > 0) {
        top = (high << (128 - shift)) | (low >> shift);
        cut = (low << (128 - shift)) != 0;
    }
    // A cut table entry makes the product short by less than a, which is
    // under 2 units of top after the shift; cutting the product adds under 1.
    const int slack = t.exact ? (cut ? 1 : 0) : 3;
    return {top, t.exponent + r + shift, slack};
}

// The sign of digits * 10^power - halfway * 2^twos.
int compareExactly(uint64_t digits, int power, U128 halfway, int twos) {
    BigInteger value(digits), boundary(halfway);
    int valueTwos = 0;
    if (power >= 0) {
        value.multiplyByPowerOfFive(power);
        valueTwos = power;
    } else {
        // digits / (5^n 2^n) against halfway 2^twos, both sides times 5^n 2^n.
        boundary.multiplyByPowerOfFive(-power);
        twos -= power;
    }
    if (valueTwos > twos)
        value.shiftLeft(valueTwos - twos);
    else
        boundary.shiftLeft(twos - valueTwos);
    return compare(value, boundary);
}

Extended convert(uint64_t digits, int power, bool negative, bool alwaysExactly) {
    if (digits == 0 || power < kLowestPower) return {};
    if (power > kHighestPower) return extendedInfinity(negative);

    const Estimate e = estimate(digits, power);
    const int leading = e.weight + 127;  // the exponent of the leading bit
    // The bits of top below the significand: 64 for a normal result, more as
    // it goes subnormal; from 129 on even top's leading bit is below half
    // the smallest subnormal.
    const int dropped = leading >= Extended::kMinExponent ? 64 : 64 + (Extended::kMinExponent - leading);
    if (dropped > 128) return {};
    const U128 kept = dropped == 128 ? 0 : e.top >> dropped;
    const U128 rest = dropped == 128 ? e.top : e.top & ((U128{1} << dropped) - 1);
    const U128 half = U128{1} << (dropped - 1);

    bool up;
    if (!alwaysExactly && e.slack == 0) {
        up = rest > half || (rest == half && (kept & 1) != 0);
    } else if (!alwaysExactly && rest <= half - static_cast<unsigned>(e.slack)) {
        up = false;  // the whole interval lies below the halfway point
    } else if (!alwaysExactly && rest > half) {
        up = true;
    } else {
        // Within reach of the halfway point between kept and kept + 1.
        const int order = compareExactly(digits, power, 2 * kept + 1, e.weight + dropped - 1);
        up = order > 0 || (order == 0 && (kept & 1) != 0);
    }

    U128 significand = kept + (up ? 1 : 0);
    int exponent = leading;
    if ((significand >> 64) != 0) {  // rounded up into the next binade
        significand >>= 1;
        ++exponent;
    }
    if (significand == 0) return {};
    // A subnormal that rounds up to 2^63 is the smallest normal number.
    const int biased = dropped > 64 ? static_cast<int>(significand >> 63) : exponent + Extended::kBias;
    if (biased >= Extended::kSpecialExponent) return extendedInfinity(negative);
    return {static_cast<uint64_t>(significand), static_cast<uint16_t>(biased | (negative ? Extended::kSignBit : 0))};
}

}  // namespace

Extended extendedFromDecimal(uint64_t digits, int power, bool negative) {
    return convert(digits, power, negative, false);
}

Extended extendedFromDecimalExactly(uint64_t digits, int power, bool negative) {
    return convert(digits, power, negative, true);
}

}  // namespace media
