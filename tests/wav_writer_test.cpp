/*
 * Pins down the way from tone changes, timed in sound ticks, to a WAV file. Rendering is tested
 * first, on tick boundaries rounded to samples, then the 44 header bytes and sample data built
 * from given samples, then what happens when a file cannot be made. Expected numbers are written
 * out instead of being taken from the exporter, so a change of sample rate or layout there has to
 * be repeated here.
 */
#include "tools/export/wav_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(WavWriter, SamplesKeepStepWithTheTicks) {
    // Tick 1 begins at sample ceil(2048 x 48000 / 1193180) = 83, tick 10 at 824.
    const std::vector<hosts::ToneChange> tones = {{1, 1129}, {10, 36}};
    const std::vector<int16_t> s = tools::exporting::renderTones(tones, 0, 20);
    ASSERT_EQ(s.size(), 1648u);
    auto silent = [&](size_t from, size_t to) {
        return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(from), s.begin() + static_cast<std::ptrdiff_t>(to),
                           [](int16_t v) { return v == 0; });
    };
    EXPECT_TRUE(silent(0, 83));
    EXPECT_FALSE(silent(83, 824));
    EXPECT_NE(s[84], 0);
    EXPECT_TRUE(silent(824, s.size()));

    // A later start takes up the tone in force and the same sample grid.
    const std::vector<int16_t> late = tools::exporting::renderTones(tones, 5, 20);
    // Tick 5 begins at sample ceil(411.94) = 412, so the late rendering is exactly the full one
    // without its first 412 samples.
    ASSERT_EQ(late.size(), s.size() - 412);
    EXPECT_FALSE(std::all_of(late.begin(), late.begin() + 400, [](int16_t v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(late.begin() + (824 - 412), late.end(), [](int16_t v) { return v == 0; }));
    EXPECT_TRUE(tools::exporting::renderTones(tones, 7, 7).empty());
}

TEST(WavWriter, WritesAMono16BitPcmFile) {
    const std::vector<int16_t> samples = {0, 1, -2, 32767, -32768};
    const std::string bytes = tools::exporting::wavFileBytes(samples);
    ASSERT_EQ(bytes.size(), 44u + 10u);
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        // Runs from the highest byte down. The cast keeps a char of 0x80 or more from being
        // sign-extended over the other bytes.
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
        return v;
    };
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(u32(at) & 0xffff); };
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    // The RIFF size leaves out the 8 bytes up to its own end: 54 - 8 = 46.
    EXPECT_EQ(u32(4), 46u);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(16), 16u);
    EXPECT_EQ(u16(20), 1);  // PCM
    EXPECT_EQ(u16(22), 1);  // mono
    EXPECT_EQ(u32(24), 48'000u);
    EXPECT_EQ(u32(28), 96'000u);
    EXPECT_EQ(u16(32), 2);
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(u32(40), 10u);
    std::vector<int16_t> back(5);
    for (size_t i = 0; i < back.size(); ++i) {
        const size_t at = 44 + 2 * i;  // low byte first
        back[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
    }
    EXPECT_EQ(back, samples);
}

TEST(WavWriter, ReportsAFileThatCannotBeWritten) {
    EXPECT_FALSE(tools::exporting::writeWav("/nonexistent-dir/x.wav", {}, 0, 10));
}

// The 32-bit sizes of a WAV file bound its samples to some 12 hours and 25
// minutes; more is refused before any memory is taken for it.
TEST(WavWriter, HoldsNoMoreThanItsSizesCount) {
    constexpr uint64_t kHour = 3600;
    auto ticksOf = [](uint64_t seconds) { return seconds * media::kPitHz / media::kClocksPerSoundTick; };
    EXPECT_TRUE(tools::exporting::wavHolds(0, ticksOf(12 * kHour)));
    EXPECT_TRUE(tools::exporting::wavHolds(ticksOf(kHour), ticksOf(13 * kHour)));
    // At 96,000 bytes a second, 12 hours take 4,147,200,000 bytes and fit in 32 bits; 12.5 hours
    // take 4,320,000,000 and do not.
    EXPECT_FALSE(tools::exporting::wavHolds(0, ticksOf(12 * kHour + kHour / 2)));
    testsupport::TempDir dir;
    EXPECT_FALSE(tools::exporting::writeWav(dir / "long.wav", {}, 0, uint64_t{1} << 40));
    EXPECT_FALSE(std::filesystem::exists(dir / "long.wav"));
}

}  // namespace
