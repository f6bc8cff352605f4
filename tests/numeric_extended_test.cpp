// The integer extended-precision reader against the machine's own x87 long
// double: a million random fields and the edge families around the rounding
// points, bit for bit, and the two stores on values built bit by bit. Every
// result also goes into one digest, so that machines without the x87 format
// check that they read the same fields to the same bits.

#include <gtest/gtest.h>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "media/files/big_integer.h"
#include "media/files/decimal_extended.h"
#include "media/files/numeric_field.h"
#include "media/files/numeric_file.h"
#include "media/files/powers_of_ten.h"
#include "media/service_error.h"

namespace {

using media::Extended;

#if LDBL_MANT_DIG == 64
constexpr bool kNativeExtended = true;
#else
constexpr bool kNativeExtended = false;
#endif

// The digest of every result of the bit-for-bit test, as recorded on x86-64
// where each result also agreed with the native reference.
constexpr const char* kResultsDigest = "ddcb8a7f829d98df";

std::string hex(const Extended& x) {
    char text[32];
    std::snprintf(text, sizeof text, "%04x:%016llx", x.signExponent, static_cast<unsigned long long>(x.significand));
    return text;
}

// ---------------------------------------------------------------------------
// The native reference: the field reader as written with x87 long double
// arithmetic, one rounding per field (an exact power of ten times or into
// the digits, else the C library's correctly rounded conversion).

#if LDBL_MANT_DIG == 64
namespace native {

long double scaled(uint64_t mantissa, int power) {
    long double ten = 1.0L;
    if (power > -28 && power < 28) {
        for (int i = 0; i < std::abs(power); ++i) ten *= 10.0L;
        const auto m = static_cast<long double>(mantissa);
        return power >= 0 ? m * ten : m / ten;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(mantissa), power);
    return std::strtold(text, nullptr);
}

// "&H", "&O", "&Q", "&B" or plain "&": 16 bits read as a signed integer.
long double radixValue(const std::string& s) {
    unsigned radix = 8;
    size_t i = 1;
    const char c = i < s.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(s[i]))) : '\0';
    if (c == 'H' || c == 'O' || c == 'Q' || c == 'B') radix = c == 'H' ? 16 : c == 'B' ? 2 : 8, ++i;
    uint32_t value = 0;
    bool anyDigit = false;
    for (; i < s.size(); ++i) {
        const char d = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
        const int digit = d >= '0' && d <= '9' ? d - '0' : d >= 'A' && d <= 'Z' ? d - 'A' + 10 : 99;
        if (digit >= static_cast<int>(radix)) break;
        value = value * radix + static_cast<unsigned>(digit);
        if (value > 0xFFFF) return 0.0L;
        anyDigit = true;
    }
    return anyDigit ? static_cast<int16_t>(static_cast<uint16_t>(value)) : 0.0L;
}

long double fieldValue(const std::string& s) {
    if (!s.empty() && s[0] == '&') return radixValue(s);
    size_t i = 0;
    const size_t n = s.size();
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    uint64_t mantissa = 0;
    int kept = 0, power = 0;
    bool anyDigit = false, point = false;
    for (; i < n; ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            if (kept == 0 && c == '0') {
                if (point) --power;
            } else if (kept < 18) {
                mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
                ++kept;
                if (point) --power;
            } else if (!point) {
                ++power;
            }
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    int exponent = 0;
    if (i < n && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        ++i;
        bool expNegative = false;
        if (i < n && (s[i] == '+' || s[i] == '-')) expNegative = s[i++] == '-';
        for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) exponent = std::min(exponent * 10 + (s[i] - '0'), 9999);
        if (expNegative) exponent = -exponent;
    }
    if (!anyDigit || mantissa == 0) return 0.0L;
    const long double value = scaled(mantissa, power + exponent);
    if (value == 0.0L) return 0.0L;
    return negative ? -value : value;
}

Extended bitsOf(long double v) {
    Extended x;
    std::memcpy(&x.significand, &v, 8);
    std::memcpy(&x.signExponent, reinterpret_cast<const char*>(&v) + 8, 2);
    return x;
}

long double valueOf(const Extended& x) {
    long double v = 0;
    std::memcpy(&v, &x.significand, 8);
    std::memcpy(reinterpret_cast<char*>(&v) + 8, &x.signExponent, 2);
    return v;
}

constexpr int kError = 1 << 20;  // error 6, as a result

int toInteger16(long double v) {
    const long double rounded = std::nearbyintl(v);  // ties to even in the default mode
    return std::isnan(v) || rounded < -32768.0L || rounded > 32767.0L ? kError : static_cast<int>(rounded);
}

int64_t toSingleBits(long double v) {
    if (std::isnan(v) || std::fabs(v) >= 0x1.ffffffp+127L) return kError;
    const auto f = static_cast<float>(v);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

}  // namespace native
#endif

// ---------------------------------------------------------------------------
// Results: the stores' outcomes, and a recorder that checks each against the
// reference where there is one and feeds the digest everywhere.

int storedInteger(const Extended& x) {
    try {
        return media::toInteger16(x);
    } catch (const media::ServiceError& e) {
        return e.number == media::kOverflow ? 1 << 20 : -(1 << 24);
    }
}

int64_t storedSingleBits(const Extended& x) {
    try {
        const float f = media::toSingle(x);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return bits;
    } catch (const media::ServiceError& e) {
        return e.number == media::kOverflow ? 1 << 20 : -(1 << 24);
    }
}

class Recorder {
public:
    void field(const std::string& text) {
        const Extended got = media::fieldValue(text);
        record(got);
#if LDBL_MANT_DIG == 64
        const Extended want = native::bitsOf(native::fieldValue(text));
        if (!(got == want) && ++failures_ <= 20)
            ADD_FAILURE() << "field \"" << text << "\": " << hex(got) << " against native " << hex(want);
#endif
        // Far outside the single range both stores only refuse; the values
        // built bit by bit below test them closely.
        if (got.biasedExponent() < Extended::kBias + 140) stores(got, text);
    }

    // Only the two stores, on a value given bit by bit.
    void value(const Extended& x) { stores(x, hex(x)); }

    std::string digest() const {
        char text[20];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash_));
        return text;
    }
    int failures() const { return failures_; }

private:
    void stores(const Extended& x, const std::string& what) {
        const int integer = storedInteger(x);
        const int64_t single = storedSingleBits(x);
        record(integer);
        record(single);
#if LDBL_MANT_DIG == 64
        const long double v = native::valueOf(x);
        if (integer != native::toInteger16(v) && ++failures_ <= 20)
            ADD_FAILURE() << "toInteger16 of " << what << ": " << integer << " against " << native::toInteger16(v);
        if (single != native::toSingleBits(v) && ++failures_ <= 20)
            ADD_FAILURE() << "toSingle of " << what << ": " << single << " against " << native::toSingleBits(v);
#else
        (void)what;
#endif
    }

    // A 64-bit FNV-1a over whole words, with a shift so that every bit of a
    // word reaches the low end: cheap even in unoptimised builds, and any
    // differing result changes it.
    void record(int64_t v) {
        hash_ = (hash_ ^ static_cast<uint64_t>(v)) * 0x100000001b3u;
        hash_ ^= hash_ >> 29;
    }
    void record(const Extended& x) {
        record(static_cast<int64_t>(x.significand));
        record(int64_t{x.signExponent});
    }

    uint64_t hash_ = 0xcbf29ce484222325u;
    int failures_ = 0;
};

// ---------------------------------------------------------------------------
// Fields. mt19937_64 is fully specified, and every choice below is made from
// its raw output, so each machine builds the same fields.

class Fields {
public:
    explicit Fields(uint64_t seed) : rng_(seed) {}

    uint64_t below(uint64_t n) { return rng_() % n; }
    int64_t between(int64_t lo, int64_t hi) {
        return lo + static_cast<int64_t>(below(static_cast<uint64_t>(hi - lo + 1)));
    }

    std::string digits(int count) {
        std::string s;
        for (int i = 0; i < count; ++i) s += static_cast<char>('0' + below(10));
        return s;
    }

    // Digits with the point anywhere (or nowhere), and an exponent that puts
    // the value anywhere from below the smallest subnormal to past the largest.
    std::string random() {
        std::string s = below(4) == 0 ? "-" : below(8) == 0 ? "+" : "";
        const int count = static_cast<int>(between(1, 25));
        std::string d = digits(count);
        if (below(6) == 0) d = std::string(static_cast<size_t>(between(1, 30)), '0') + d;  // leading zeros
        if (below(3) != 0) d.insert(static_cast<size_t>(below(d.size() + 1)), ".");
        s += d;
        if (below(5) != 0) {
            s += "EeDd"[below(4)];
            const int64_t e = below(50) == 0 ? between(-12000, 12000) : between(-4999, 4960);
            if (e < 0 || below(4) == 0) s += e < 0 ? '-' : '+';
            s += std::to_string(std::llabs(e));
        }
        return s;
    }

    // A field starting with the given digits, cut after a random count of
    // them and perhaps nudged in its last place, at the given power.
    std::string near(const std::string& leading, int exponent) {
        std::string d = leading.substr(0, static_cast<size_t>(between(1, static_cast<int64_t>(leading.size()))));
        const uint64_t nudge = below(3);
        if (nudge != 0) {
            // One unit up or down in the last digit, carrying as needed.
            for (size_t i = d.size(); i-- > 0;) {
                if (nudge == 1 && d[i] != '9') {
                    ++d[i];
                    break;
                }
                if (nudge == 2 && d[i] != '0') {
                    --d[i];
                    break;
                }
                d[i] = nudge == 1 ? '0' : '9';
            }
        }
        if (below(2) == 0) d += digits(static_cast<int>(between(1, 7)));
        return (below(2) == 0 ? "-" : "") + d.substr(0, 1) + "." + d.substr(1) + "E" + std::to_string(exponent);
    }

private:
    std::mt19937_64 rng_;
};

// The decimal expansions (to 25 digits) of the format's edges: the largest
// finite value and the halfway point above it, the smallest normal, the
// smallest subnormal and half of it.
struct Edge {
    const char* digits;
    int exponent;
};
constexpr Edge kEdges[] = {
    {"1189731495357231765021263", 4932},  {"1189731495357231765053511", 4932},  {"3362103143112093506262678", -4932},
    {"3645199531882474602528406", -4951}, {"1822599765941237301264203", -4951},
};

TEST(ExtendedReader, TableOfPowersOfTenHoldsTheCutSignificands) {
    // For 10^(27 q) = T 2^e: T 2^e <= 10^(27 q) < (T + 1) 2^e, equal only
    // where the entry says exact. Both sides are brought to integers.
    using media::BigInteger;
    for (int q = media::kFirstPowerStep; q <= media::kLastPowerStep; ++q) {
        SCOPED_TRACE(q);
        const media::PowerOfTen& t = media::kPowersOfTen[static_cast<size_t>(q - media::kFirstPowerStep)];
        ASSERT_NE(t.high >> 63, 0u);
        const BigInteger::Start significand = (static_cast<BigInteger::Start>(t.high) << 64) | t.low;
        const int n = media::kPowerStep * std::abs(q);
        auto side = [&](BigInteger::Start start, bool tableSide) {
            BigInteger v(start);
            // q >= 0: T 2^e against 5^n 2^n; q < 0: T 5^n 2^(e + n) against 1.
            int twos = tableSide ? t.exponent + (q < 0 ? n : 0) : (q >= 0 ? n : 0);
            if (tableSide == (q < 0)) v.multiplyByPowerOfFive(n);
            return std::pair<BigInteger, int>(v, twos);
        };
        auto order = [&](BigInteger::Start start) {
            auto [a, aTwos] = side(start, true);
            auto [b, bTwos] = side(1, false);
            if (aTwos > bTwos)
                a.shiftLeft(aTwos - bTwos);
            else
                b.shiftLeft(bTwos - aTwos);
            return compare(a, b);
        };
        const int low = order(significand), high = order(significand + 1);
        EXPECT_LE(low, 0);
        EXPECT_GT(high, 0);
        EXPECT_EQ(low == 0, t.exact);
    }
}

TEST(ExtendedReader, ExactSettlingAgreesWithTheEstimate) {
    // The estimate's shortcut against exact big-integer rounding over the
    // whole decimal range, digits of every length.
    Fields f(7);
    for (int i = 0; i < 5000; ++i) {
        uint64_t digits = f.below(1'000'000'000'000'000'000ull);
        if (i % 3 == 0) digits %= 1ull << f.below(64);
        const int power = static_cast<int>(f.between(-5000, 4960));
        const bool negative = f.below(2) == 0;
        ASSERT_EQ(hex(media::extendedFromDecimal(digits, power, negative)),
                  hex(media::extendedFromDecimalExactly(digits, power, negative)))
            << digits << "e" << power;
    }
}

TEST(ExtendedReader, FieldsAndStoresMatchTheNativeFormatBitForBit) {
    Recorder r;
    Fields f(20261222);

    // The edge tables of the reader's own tests.
    for (const char* text : {"0",
                             "-0",
                             "2.5",
                             ".5",
                             "5.",
                             "0.1",
                             "1.2.3",
                             "1d-2",
                             "1.5e-1",
                             "1E30",
                             "1E-30",
                             "123456789012345678E30",
                             "1E4932",
                             "2E4932",
                             "-1E99999",
                             "1E99999999999999999999",
                             "1E-99999999999999999999",
                             "1E-9999",
                             "0E9999",
                             "123456789012345678",
                             "1234567890123456789",
                             "999999999999999999.9",
                             "12345678901234567891234",
                             "0.001234567890123456789",
                             "1234567890.123456789123",
                             "000000000000000000000000000001",
                             "-0.0E5",
                             "-1E-9999",
                             "&HFFFF",
                             "&H8000",
                             "&B101",
                             "&177777",
                             "12abc",
                             "3.5",
                             "-2.5",
                             "-32768.4",
                             "32767.5",
                             "-32768.5",
                             "32766.5",
                             "16777217",
                             "16777219",
                             "1.1754943508222875e-38",
                             "3.4028235677973366e+38",
                             "3.40282356779733661637539395458142568448e38",
                             "1e-40",
                             "1e-50",
                             "1e39",
                             "7.0064923216240862e-46"})
        r.field(text);

    // Halfway between two integers, at and beyond the ends of the int16 range.
    for (int i = 0; i < 20000; ++i) {
        const int64_t k = i < 8 ? std::vector<int64_t>{-32770, -32769, -32768, -32767, 32765, 32766, 32767, 32768}[i]
                                : f.between(-40000, 40000);
        const std::string tail = f.below(3) == 0 ? "5" : f.below(2) == 0 ? "49999999999999999" : "50000000000000001";
        std::string text = k < 0 ? "-" : "";
        text += std::to_string(std::llabs(k));
        text += '.';
        text += tail;
        r.field(text);
    }

    // Halfway between two singles: (2^24 + odd) 2^s, and the same as a fraction.
    for (int i = 0; i < 20000; ++i) {
        const uint64_t m = (uint64_t{1} << 24) + 2 * f.below(1 << 23) + 1;
        const int s = static_cast<int>(f.between(-12, 30));
        if (s >= 0) {
            r.field(std::to_string(m << s));
        } else {
            // m / 2^-s = m 5^-s / 10^-s exactly.
            uint64_t scaled = m;
            for (int j = 0; j < -s; ++j) scaled *= 5;
            std::string d = std::to_string(scaled);
            d.insert(d.size() - static_cast<size_t>(-s), ".");
            r.field(d);
        }
    }

    // Around the largest value, the smallest normal and the subnormals.
    for (int i = 0; i < 50000; ++i) {
        const Edge& e = kEdges[f.below(std::size(kEdges))];
        const int shift = f.below(4) == 0 ? static_cast<int>(f.between(-20, 20)) : 0;  // sometimes off the edge
        r.field(f.near(e.digits, e.exponent + shift));
    }

    // A million random fields of every length and every power.
    for (int i = 0; i < 1'000'000; ++i) r.field(f.random());

    // The stores on values built bit by bit: around every half integer of
    // the int16 range and every half place of the single format, normal and
    // subnormal, and the special encodings.
    auto around = [&](int exponent, int keep) {
        // A significand cut to its top keep bits, then set exactly halfway
        // below the cut, or one unit either side of that.
        uint64_t s = f.below(2) == 0 ? f.below(~uint64_t{0}) | (uint64_t{1} << 63) : uint64_t{1} << 63;
        if (keep < 64) {
            s = keep > 0 ? (s >> (64 - keep)) << (64 - keep) : 0;
            if (keep <= 63) s |= uint64_t{1} << (63 - keep);
            s += static_cast<uint64_t>(static_cast<int64_t>(f.below(3)) - 1);
            s |= uint64_t{1} << 63;
        }
        const uint16_t sign = f.below(2) == 0 ? Extended::kSignBit : 0;
        r.value({s, static_cast<uint16_t>((exponent + Extended::kBias) | sign)});
    };
    for (int i = 0; i < 100000; ++i) {
        const int e = static_cast<int>(f.between(-3, 16));
        around(e, std::max(0, e + 1));  // the integer bits kept
        const int se = static_cast<int>(f.between(-152, 128));
        around(se, se >= -126 ? 24 : std::max(0, 24 - (-126 - se)));  // the single's bits kept
    }
    r.value({});
    r.value(media::extendedInfinity(false));
    r.value(media::extendedInfinity(true));
    r.value({uint64_t{3} << 62, Extended::kSpecialExponent});  // a quiet NaN
    r.value({1, 0});                                           // the smallest subnormal
    r.value({uint64_t{1} << 62, Extended::kSignBit});          // a negative subnormal

    EXPECT_EQ(r.failures(), 0);
    EXPECT_EQ(r.digest(), kResultsDigest)
        << (kNativeExtended && r.failures() == 0 ? "the results agree with the native format: record this digest"
                                                 : "this machine reads the fields to other bits than x86-64");
}

}  // namespace
