#pragma once
// What the speaker played, as a WAV file: 48 kHz mono 16-bit PCM, each tone
// the band-limited square wave, silence as 0.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"

namespace tools::exporting {

inline constexpr int kWavSampleRate = 48'000;

// The samples of sound ticks [fromTick, toTick). The speaker is silent
// before the first change. Tick t begins at the first sample at or after
// its clock t * 2048, so the samples keep exact step with the ticks.
std::vector<int16_t> renderTones(const std::vector<hosts::ToneChange>& tones, uint64_t fromTick, uint64_t toTick,
                                 int sampleRate = kWavSampleRate);

// A complete mono 16-bit PCM WAV file holding the samples.
std::string wavFileBytes(const std::vector<int16_t>& samples, int sampleRate = kWavSampleRate);

// A WAV file's sizes are 32-bit: its samples take at most 4 GiB less its
// header, some 12 hours and 25 minutes at 48 kHz.
inline constexpr uint64_t kWavMostSamples = (UINT32_MAX - 36) / 2;

// Whether the sound ticks [fromTick, toTick) fit one WAV file.
bool wavHolds(uint64_t fromTick, uint64_t toTick, int sampleRate = kWavSampleRate);

// Renders and writes; false if the file cannot be written or the ticks do
// not fit one WAV file (then nothing is rendered).
bool writeWav(const std::filesystem::path& file, const std::vector<hosts::ToneChange>& tones, uint64_t fromTick,
              uint64_t toTick);

}  // namespace tools::exporting
