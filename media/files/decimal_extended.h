#pragma once
// Decimal numbers rounded to the extended format.

#include <cstdint>

#include "media/files/extended.h"

namespace media {

// The extended value nearest to digits * 10^power, ties to the even
// significand, negated if negative. Beyond the largest finite value it is an
// infinity; below the range it becomes subnormal, then zero, which has no sign.
Extended extendedFromDecimal(uint64_t digits, int power, bool negative);

// The same result, always settled with exact big-integer arithmetic instead
// of only when the 128-bit estimate lies too close to a rounding boundary.
// Slow; it lets tests check the estimate's shortcut.
Extended extendedFromDecimalExactly(uint64_t digits, int power, bool negative);

}  // namespace media
