// Sound ticks counted from audio samples at the audio side's own rate: the
// SDL device runs at 48 kHz, a browser's audio context usually at 44.1 kHz.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "media/sound/speaker_stream.h"

namespace {

struct CountingHandler : media::SoundTickHandler {
    uint64_t calls = 0;
    void onSoundTick() override { ++calls; }
};

class SpeakerStreamAtRate : public testing::TestWithParam<int> {};

TEST_P(SpeakerStreamAtRate, AnHourOfSamplesGivesTheVirtualClocksTickCount) {
    constexpr uint64_t kHour = 3600 * media::kPitHz;
    hosts::HeadlessHost virtualClock;
    CountingHandler virtualTicks;
    virtualClock.setSoundTickHandler(&virtualTicks);
    virtualClock.startSoundTicks();
    while (virtualClock.now() < kHour) virtualClock.wait(kHour);

    media::SpeakerStream stream(GetParam());
    CountingHandler audioTicks;
    std::vector<int16_t> buffer(512);
    const uint64_t hourOfSamples = 3600ull * static_cast<uint64_t>(GetParam());
    while (stream.samples() < hourOfSamples) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), hourOfSamples - stream.samples()));
        stream.fill(buffer.data(), n, &audioTicks);
    }
    ASSERT_EQ(stream.samples(), hourOfSamples);

    EXPECT_EQ(audioTicks.calls, virtualTicks.calls);
    EXPECT_EQ(stream.ticks(), audioTicks.calls);
    EXPECT_EQ(audioTicks.calls, 2'097'386u);  // the whole ticks in 3600 x 1193180 clocks, 2048 clocks each
}

// Each tick's handler sees the stream at the first sample that begins at or
// after the tick's moment, n x 2048 clocks; a tone set there starts with it.
struct AlignmentHandler : media::SoundTickHandler {
    media::SpeakerStream* stream = nullptr;
    uint64_t tick = 0;
    uint64_t misplaced = 0;
    void onSoundTick() override {
        ++tick;
        const uint64_t s = stream->samples();
        const uint64_t tickTimesRate = tick * media::kClocksPerSoundTick * static_cast<uint64_t>(stream->sampleRate());
        const bool atOrAfter = s * media::kPitHz >= tickTimesRate;
        const bool firstSuch = s == 0 || (s - 1) * media::kPitHz < tickTimesRate;
        if (!atOrAfter || !firstSuch) ++misplaced;
        if (tick == 1) stream->setTone(1193);  // 1 kHz
    }
};

TEST_P(SpeakerStreamAtRate, TicksFallOnTheirSampleAndToneChangesThere) {
    media::SpeakerStream stream(GetParam());
    AlignmentHandler handler;
    handler.stream = &stream;
    std::vector<int16_t> first(300);
    // Uneven buffer sizes, so that ticks fall at buffer edges and inside.
    stream.fill(first.data(), 71, &handler);
    stream.fill(first.data() + 71, first.size() - 71, &handler);
    std::vector<int16_t> more(257);
    for (int i = 0; i < 4000; ++i) stream.fill(more.data(), more.size(), &handler);
    EXPECT_EQ(handler.misplaced, 0u);
    EXPECT_GT(handler.tick, 11000u);

    // Tick 1 falls at 2048 clocks: sample 83 at 48 kHz, 76 at 44.1 kHz is the
    // first to begin after it.
    const size_t firstSounding = GetParam() == 48'000 ? 83 : 76;
    for (size_t i = 0; i < firstSounding; ++i) ASSERT_EQ(first[i], 0) << "sample " << i;
    bool sounding = false;
    for (size_t i = firstSounding; i < firstSounding + 7; ++i) sounding = sounding || first[i] != 0;
    EXPECT_TRUE(sounding);
}

INSTANTIATE_TEST_SUITE_P(Rates, SpeakerStreamAtRate, testing::Values(48'000, 44'100),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "Hz"; });

}  // namespace
