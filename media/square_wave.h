#pragma once
// The speaker's square wave as audio samples, band-limited so that high
// tones do not alias, at a comfortable level. Silence is exactly 0.
// Used by the SDL host's audio callback and by the headless host's WAV output.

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

private:
    int sampleRate_;
    uint16_t divisor_ = 0;
    double phase_ = 0.0;  // 0..1 within the period
};

}  // namespace media
