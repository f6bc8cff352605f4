#pragma once
// Unsigned integers of up to 13,000 bits, just enough to settle the rounding
// of a decimal number exactly: products of powers of five and two with a
// 128-bit start, compared with each other.

#include <algorithm>
#include <array>
#include <cstdint>

namespace media {

class BigInteger {
public:
    __extension__ typedef unsigned __int128 Start;

    explicit BigInteger(Start value) {
        while (value != 0) {
            limbs_[size_++] = static_cast<uint32_t>(value);
            value >>= 32;
        }
    }

    void multiplyBy(uint32_t factor) {
        uint64_t carry = 0;
        for (int i = 0; i < size_; ++i) {
            const uint64_t product = uint64_t{limbs_[i]} * factor + carry;
            limbs_[i] = static_cast<uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) limbs_[size_++] = static_cast<uint32_t>(carry);
    }

    void multiplyByPowerOfFive(int exponent) {
        constexpr uint32_t kFiveTo13 = 1220703125;  // the largest power of five in 32 bits
        for (; exponent >= 13; exponent -= 13) multiplyBy(kFiveTo13);
        uint32_t rest = 1;
        for (; exponent > 0; --exponent) rest *= 5;
        multiplyBy(rest);
    }

    void shiftLeft(int bits) {
        if (size_ == 0 || bits == 0) return;
        const int whole = bits / 32, part = bits % 32;
        if (part != 0) {
            uint32_t carry = 0;
            for (int i = 0; i < size_; ++i) {
                const uint32_t limb = limbs_[i];
                limbs_[i] = (limb << part) | carry;
                carry = limb >> (32 - part);
            }
            if (carry != 0) limbs_[size_++] = carry;
        }
        std::copy_backward(limbs_.begin(), limbs_.begin() + size_, limbs_.begin() + size_ + whole);
        std::fill(limbs_.begin(), limbs_.begin() + whole, 0);
        size_ += whole;
    }

    // Below zero, zero or above zero as a is below, equal to or above b.
    friend int compare(const BigInteger& a, const BigInteger& b) {
        if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
        for (int i = a.size_ - 1; i >= 0; --i)
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        return 0;
    }

private:
    static constexpr int kLimbs = 13000 / 32 + 1;
    std::array<uint32_t, kLimbs> limbs_{};
    int size_ = 0;  // the top limb is never zero
};

}  // namespace media
