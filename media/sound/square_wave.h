#pragma once
// The speaker's square wave as audio samples, band-limited so that high
// tones do not alias, at a comfortable level. Silence is exactly 0.
// Used by the SDL host's audio callback and by the headless host's WAV output.
//
// Each tone is read from a shared table holding one period made of the odd
// harmonics that lie below the audible cutoff at that pitch, so render()
// costs a table lookup per sample and never allocates.

#include <cstddef>
#include <cstdint>

namespace media {

class SquareWave {
public:
    explicit SquareWave(int sampleRate = 48'000);

    // From the next sample on: the tone of this PIT divisor (36 or less:
    // silence). The phase runs on across changes, so there are no clicks
    // beyond the edge itself.
    void setDivisor(uint16_t divisor);
    void render(int16_t* out, size_t count);

    // The peak of the unfiltered square, in sample units; the band-limited
    // wave overshoots it a little at each edge.
    static constexpr float kLevel = 8'000.0f;
    // How many odd harmonics (1st, 3rd, 5th, ...) the current tone carries.
    int harmonics() const { return harmonics_; }

private:
    int sampleRate_;
    uint16_t divisor_ = 0;
    uint32_t phase_ = 0;            // position within the period, 2^32 to one period
    uint32_t step_ = 0;             // phase advance per sample
    const float* table_ = nullptr;  // nullptr: silence
    int harmonics_ = 0;
};

}  // namespace media
