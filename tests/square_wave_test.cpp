#include "media/sound/square_wave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "media/host.h"

namespace {

constexpr int kRate = 48'000;

std::vector<int16_t> render(uint16_t divisor, size_t count = kRate / 4) {
    media::SquareWave wave(kRate);
    wave.setDivisor(divisor);
    std::vector<int16_t> out(count);
    wave.render(out.data(), out.size());
    return out;
}

// Amplitude of the component at hz (Goertzel over a Hann window, so that
// strong neighbours do not leak into a weak bin).
double amplitudeAt(const std::vector<int16_t>& s, double hz) {
    const double w = 2.0 * std::numbers::pi * hz / kRate;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0, windowSum = 0.0;
    const size_t n = s.size();
    for (size_t i = 0; i < n; ++i) {
        const double hann =
            0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1));
        windowSum += hann;
        const double s0 = s[i] * hann + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2.0 * std::sqrt(std::max(0.0, power)) / windowSum;
}

double folded(double hz) {
    double f = std::fmod(hz, kRate);
    return f > kRate / 2.0 ? kRate - f : f;
}

TEST(SquareWave, SilenceIsExactlyZero) {
    for (uint16_t divisor : {0, 1, 36}) {
        const std::vector<int16_t> s = render(divisor);
        EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](int16_t v) { return v == 0; })) << divisor;
    }
    // After a tone, too.
    media::SquareWave wave(kRate);
    wave.setDivisor(1129);
    std::vector<int16_t> out(500);
    wave.render(out.data(), out.size());
    wave.setDivisor(36);
    wave.render(out.data(), out.size());
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 0; }));
}

TEST(SquareWave, PlaysThePitchAtAComfortableLevel) {
    const double fundamental = 4.0 / std::numbers::pi * media::SquareWave::kLevel;
    for (uint16_t divisor : {150, 602, 1129, 4519, 14463, 18078}) {
        SCOPED_TRACE(divisor);
        const std::vector<int16_t> s = render(divisor);
        const double hz = static_cast<double>(media::kPitHz) / divisor;
        EXPECT_NEAR(amplitudeAt(s, hz), fundamental, fundamental * 0.02);
        // A square has no even harmonics.
        EXPECT_LT(amplitudeAt(s, 2 * hz), fundamental * 1e-3);
        const int peak = *std::max_element(s.begin(), s.end());
        EXPECT_GT(peak, 8'000);
        EXPECT_LT(peak, 11'000);  // about a third of full scale, edges' overshoot included
    }
}

TEST(SquareWave, HighTonesDoNotAlias) {
    // For each tone, every odd harmonic above the Nyquist frequency would fold
    // back into the audible band on a naive square; none may be heard.
    for (uint16_t divisor : {150, 169, 188, 282, 602, 1129}) {
        SCOPED_TRACE(divisor);
        const std::vector<int16_t> s = render(divisor);
        const double hz = static_cast<double>(media::kPitHz) / divisor;
        const double fundamental = amplitudeAt(s, hz);
        for (int m = 1; m * hz < 40 * kRate; m += 2) {
            if (m * hz < kRate / 2.0) continue;
            const double alias = folded(m * hz);
            // Skip folds that land on one of the tone's own harmonics.
            const double nearestHarmonic = std::round(alias / hz);
            if (std::fabs(alias - nearestHarmonic * hz) < 30.0) continue;
            EXPECT_LT(amplitudeAt(s, alias), fundamental * 3e-4) << "harmonic " << m << " folded to " << alias << " Hz";
        }
    }
}

TEST(SquareWave, RenderingInPiecesGivesTheSameSamples) {
    media::SquareWave whole(kRate), pieces(kRate);
    whole.setDivisor(903);
    pieces.setDivisor(903);
    std::vector<int16_t> a(5000), b(5000);
    whole.render(a.data(), a.size());
    size_t at = 0;
    for (size_t len : {1, 7, 300, 1024, 3668}) {
        pieces.render(b.data() + at, len);
        at += len;
    }
    ASSERT_EQ(at, b.size());
    EXPECT_EQ(a, b);
}

}  // namespace
