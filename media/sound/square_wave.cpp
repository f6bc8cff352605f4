#include "media/sound/square_wave.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "media/pit_clock.h"

namespace media {

namespace {

constexpr int kTableBits = 11;
constexpr size_t kTableSize = size_t{1} << kTableBits;
constexpr int kFractionBits = 32 - kTableBits;
constexpr float kFractionScale = 1.0f / static_cast<float>(uint32_t{1} << kFractionBits);
// Harmonics above this are not heard, and leaving them out keeps the
// sharpest edges of the low tones away from the sample rate's limit.
constexpr double kCutoffHz = 20'000.0;
constexpr double kCutoffOfNyquist = 0.9;
// The lowest tone the notation can ask for (66 Hz) needs about 150 odd
// harmonics; lower divisors still play, only with fewer of their highest
// harmonics. 256 keeps 8 table samples per cycle of the highest one.
constexpr int kMostHarmonics = 256;

// One period of the wave with a guard sample, so interpolation never wraps.
using Table = std::array<float, kTableSize + 1>;

struct WaveTables {
    std::vector<int> harmonicCounts;  // ascending
    std::vector<Table> tables;        // tables[i] holds harmonicCounts[i] odd harmonics

    WaveTables() {
        // Every count up to 16, then steps of about a fifth: a tone loses at
        // most a sixth of its top octave of harmonics to the step.
        for (int n = 1; n < kMostHarmonics;) {
            harmonicCounts.push_back(n);
            n = n < 16 ? n + 1 : static_cast<int>(std::ceil(n * 1.2));
        }
        harmonicCounts.push_back(kMostHarmonics);

        // Fourier series of a square of peak kLevel, summed level by level.
        std::vector<double> sum(kTableSize, 0.0);
        int done = 0;
        const double scale = 4.0 / std::numbers::pi * SquareWave::kLevel;
        for (int count : harmonicCounts) {
            for (int k = done; k < count; ++k) {
                const int m = 2 * k + 1;
                for (size_t i = 0; i < kTableSize; ++i) {
                    const double angle =
                        2.0 * std::numbers::pi * static_cast<double>((m * i) % kTableSize) / kTableSize;
                    sum[i] += scale * std::sin(angle) / m;
                }
            }
            done = count;
            Table& t = tables.emplace_back();
            for (size_t i = 0; i < kTableSize; ++i) t[i] = static_cast<float>(sum[i]);
            t[kTableSize] = t[0];
        }
    }

    // The richest table with no more than `wanted` harmonics, or nullptr.
    const Table* forHarmonics(int wanted, int& chosen) const {
        chosen = 0;
        const Table* best = nullptr;
        for (size_t i = 0; i < harmonicCounts.size() && harmonicCounts[i] <= wanted; ++i) {
            best = &tables[i];
            chosen = harmonicCounts[i];
        }
        return best;
    }
};

const WaveTables& waveTables() {
    static const WaveTables tables;
    return tables;
}

}  // namespace

SquareWave::SquareWave(int sampleRate) : sampleRate_(sampleRate) {
    // Built here, not on the audio thread's first call.
    waveTables();
}

void SquareWave::setDivisor(uint16_t divisor) {
    divisor_ = divisor;
    table_ = nullptr;
    harmonics_ = 0;
    if (divisor <= kSilentDivisor || sampleRate_ <= 0) return;
    const double hz = static_cast<double>(kPitHz) / divisor;
    const double cutoff = std::min(kCutoffHz, kCutoffOfNyquist * sampleRate_ / 2.0);
    // Odd harmonics m = 1, 3, 5, ... with m * hz below the cutoff.
    const int wanted = std::min(kMostHarmonics, static_cast<int>((cutoff / hz + 1.0) / 2.0));
    int chosen = 0;
    const Table* table = waveTables().forHarmonics(wanted, chosen);
    if (table == nullptr) return;  // the tone itself lies above hearing
    table_ = table->data();
    harmonics_ = chosen;
    step_ = static_cast<uint32_t>((uint64_t{kPitHz} << 32) / (uint64_t{divisor} * static_cast<uint64_t>(sampleRate_)));
}

void SquareWave::render(int16_t* out, size_t count) {
    if (table_ == nullptr) {
        std::memset(out, 0, count * sizeof *out);
        return;
    }
    const float* t = table_;
    uint32_t phase = phase_;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t index = phase >> kFractionBits;
        const float fraction = static_cast<float>(phase & ((uint32_t{1} << kFractionBits) - 1)) * kFractionScale;
        out[i] = static_cast<int16_t>(t[index] + (t[index + 1] - t[index]) * fraction);
        phase += step_;
    }
    phase_ = phase;
}

}  // namespace media
